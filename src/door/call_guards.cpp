// The time limit, reckoned from the clock on every run, and the carrier.
// Both end the call themselves with status 0, the port closed first.
#include "door/call_guards.h"

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "door/main_menu.h"
#include "platform/clock.h"

namespace valtren {

int16_t minutes_left_at(const DoorState& state, int64_t now) {
  int64_t minutes = (state.time_end - now) / 60 + state.minutes_adjust;
  return static_cast<int16_t>(minutes);
}

int64_t ms_until_minute_change(const DoorState& state, int64_t now) {
  int64_t d = state.time_end - now;  // the quotient d / 60 next changes...
  int64_t seconds;
  if (d > 0)
    seconds = d % 60 + 1;          // ...when d drops below a multiple of 60
  else
    seconds = 60 - (-d) % 60;      // ...when -d reaches the next multiple of 60
  return seconds * 1000;
}

void check_time_limit(DoorState& state) {
  int64_t now = state.clock.now();
  if (state.time_expired) return;
  state.minutes_left = minutes_left_at(state, now);
  if (state.minutes_left >= 0) return;
  state.time_expired = true;
  say(state, "@X0F\n\nTime Limit Exceeded!!\n\r");
  new_line(state);
  new_line(state);
  new_line(state);
  hang_up(state);
  if (!state.local_mode) close_port(state);
  end_call(state, 0);
}

void check_carrier(DoorState& state) {
  if (state.local_mode || carrier_present(state)) return;
  local_notice(state, "Carrier Lost...\r\n");
  refresh_local(state);
  state.clock.sleep_ms(2000);
  new_line(state);
  new_line(state);
  say(state, "Returning To BBS!!");
  close_port(state);
  end_call(state, 0);
}

}  // namespace valtren
