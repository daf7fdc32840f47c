// The call's minutes left, reckoned from the clock: the arithmetic of the
// time-limit guard and of every wait that must wake when they change.
#pragma once
#include <cstdint>

namespace valtren {

struct CallFigures;

// (time_end - now) / 60 truncated toward zero, plus minutes_adjust, in 16 bits.
int16_t minutes_left_at(const CallFigures& figures, int64_t now);
// Milliseconds until minutes_left next changes (at least 1000).
int64_t ms_until_minute_change(const CallFigures& figures, int64_t now);

}  // namespace valtren
