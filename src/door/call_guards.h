// The two guards around every key and every line end: the call's time limit
// and the caller's carrier. Each ends the call itself.
#pragma once
#include <cstdint>

namespace valtren {

struct DoorState;

// minutes_left from the clock; "Time Limit Exceeded!!" and the end of the
// call once it is below zero.
void check_time_limit(DoorState& state);
// "Carrier Lost..." and the end of the call when the caller's line dropped.
void check_carrier(DoorState& state);

// (time_end - now) / 60 truncated toward zero, plus minutes_adjust, in 16 bits.
int16_t minutes_left_at(const DoorState& state, int64_t now);
// Milliseconds until minutes_left next changes (at least 1000).
int64_t ms_until_minute_change(const DoorState& state, int64_t now);

}  // namespace valtren
