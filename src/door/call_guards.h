// The guards around every key and every line end: the call's time limit,
// the caller's carrier and the end signals. Each ends the call itself.
#pragma once
#include <cstdint>

namespace valtren {

struct DoorState;

// minutes_left from the clock; "Time Limit Exceeded!!" and the end of the
// call once it is below zero. Acts on a pending end signal first.
void check_time_limit(DoorState& state);
// "Carrier Lost..." and the end of the call when the caller's line dropped.
// Acts on a pending end signal first.
void check_carrier(DoorState& state);
// Acts on a pending end signal: SIGHUP (the line, or whoever held it, went
// away) ends the call as a carrier loss; SIGTERM and SIGINT end it in order
// with status 128 + the signal. Nothing more is written to the host files
// either way. Run only where a guard or a wait runs, never between the
// writes of a transaction.
void check_end_signal(DoorState& state);
// The carrier-loss ending, whatever the line says: "Carrier Lost..." on the
// local screen, the return to the host, status 0.
[[noreturn]] void end_as_carrier_loss(DoorState& state);

// (time_end - now) / 60 truncated toward zero, plus minutes_adjust, in 16 bits.
int16_t minutes_left_at(const DoorState& state, int64_t now);
// Milliseconds until minutes_left next changes (at least 1000).
int64_t ms_until_minute_change(const DoorState& state, int64_t now);

}  // namespace valtren
