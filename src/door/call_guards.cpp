// The time limit, reckoned from the clock on every run, the carrier and the
// end signals. Each ends the call itself, through end_call.
#include "door/call_guards.h"

#include <csignal>
#include <string>

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "door/main_menu.h"
#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/end_signals.h"

namespace valtren {

namespace {

// The steps of return_to_host, without the guards a line end runs: the
// call ends whatever the time or the line says now.
[[noreturn]] void end_by_signal(DoorState& state, int sig) {
  local_notice(state, std::string("Call ended by ") + end_signal_name(sig) + "\r\n");
  local_write(state, "\x1b[0m");
  for (int i = 0; i < 2; ++i) {
    local_write(state, "\r\n");
    send_bytes(state, "\r\n");
  }
  say(state, "Returning To BBS!!");
  end_call(state, 128 + sig);
}

}  // namespace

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

void check_end_signal(DoorState& state) {
  const int sig = take_end_signal();
  if (sig == 0) return;
  if (sig == SIGHUP) {
    if (state.link) state.link->drop_line();
    end_as_carrier_loss(state);
  }
  end_by_signal(state, sig);
}

void check_time_limit(DoorState& state) {
  check_end_signal(state);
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
  end_call(state, 0);
}

void check_carrier(DoorState& state) {
  check_end_signal(state);
  if (state.local_mode || carrier_present(state)) return;
  end_as_carrier_loss(state);
}

void end_as_carrier_loss(DoorState& state) {
  local_notice(state, "Carrier Lost...\r\n");
  refresh_local(state);
  state.clock.sleep_ms(2000);
  new_line(state);
  new_line(state);
  say(state, "Returning To BBS!!");
  end_call(state, 0);
}

}  // namespace valtren
