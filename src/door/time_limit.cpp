// Minutes left and the moment they next change, from time_end and the clock.
#include "door/time_limit.h"

#include "door/call_figures.h"

namespace valtren {

int16_t minutes_left_at(const CallFigures& figures, int64_t now) {
  int64_t minutes = (figures.time_end - now) / 60 + figures.minutes_adjust;
  return static_cast<int16_t>(minutes);
}

int64_t ms_until_minute_change(const CallFigures& figures, int64_t now) {
  int64_t d = figures.time_end - now;  // the quotient d / 60 next changes...
  int64_t seconds;
  if (d > 0)
    seconds = d % 60 + 1;          // ...when d drops below a multiple of 60
  else
    seconds = 60 - (-d) % 60;      // ...when -d reaches the next multiple of 60
  return seconds * 1000;
}

}  // namespace valtren
