// The time limit, reckoned from the clock on every run, the carrier and the
// end signals, and the guarded writers and output waits they call and that
// call them. Each guard ends the call itself, through end_call.
#include "door/call_guards.h"

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>

#include "door/call_devices.h"
#include "door/call_end.h"
#include "door/call_figures.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/local_screen.h"
#include "door/time_limit.h"
#include "platform/caller_link.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/wait.h"

namespace valtren {

namespace {

// Queued output beyond this makes a line end wait for the caller.
constexpr size_t backed_up_bytes = 4096;

// The steps of return_to_host, without the guards a line end runs: the
// call ends whatever the time or the line says now.
[[noreturn]] void end_by_signal(CallDevices& io, int sig) {
  local_notice(io, std::string("Call ended by ") + end_signal_name(sig) + "\r\n");
  local_write(io, "\x1b[0m");
  for (int i = 0; i < 2; ++i) {
    local_write(io, "\r\n");
    send_bytes(io, "\r\n");
  }
  say(io, "Returning To BBS!!");
  end_call(io, 128 + sig);
}

// A sysop's function key waiting while output waits runs at once, from
// the table in use (chat's while chat runs). False when a typed character
// waits instead: it is kept for the next read, and the keyboard is not
// watched until then.
bool run_waiting_function_key(CallDevices& io) {
  if (!io.keyboard.key_waiting()) return true;
  std::optional<uint16_t> key = io.keyboard.peek_key();
  if (!key || (*key & 0xFF) != 0) return false;
  io.keyboard.read_key();
  if (io.function_keys) io.function_keys->run_in_wait(*key);
  return true;
}

// The sysop is told why, then the line counts as lost.
[[noreturn]] void end_stalled_call(CallDevices& io, CallFigures& figures, const std::string& why) {
  local_notice(io, why);
  if (io.link) io.link->drop_line();
  end_as_carrier_loss(io, figures);
}

}  // namespace

void check_end_signal(CallDevices& io, CallFigures& figures) {
  const int sig = take_end_signal();
  if (sig == 0) return;
  if (sig == SIGHUP) {
    if (io.link) io.link->drop_line();
    end_as_carrier_loss(io, figures);
  }
  end_by_signal(io, sig);
}

void check_time_limit(CallDevices& io, CallFigures& figures) {
  check_end_signal(io, figures);
  int64_t now = io.clock.now();
  if (figures.time_expired) return;
  figures.minutes_left = minutes_left_at(figures, now);
  if (figures.minutes_left >= 0) return;
  figures.time_expired = true;
  say(io, "@X0F\n\nTime Limit Exceeded!!\n\r");
  new_line(io, figures);
  new_line(io, figures);
  new_line(io, figures);
  hang_up(io);
  end_call(io, 0);
}

void check_carrier(CallDevices& io, CallFigures& figures) {
  check_end_signal(io, figures);
  if (io.local_mode || carrier_present(io)) return;
  end_as_carrier_loss(io, figures);
}

void end_as_carrier_loss(CallDevices& io, CallFigures& figures) {
  local_notice(io, "Carrier Lost...\r\n");
  refresh_local(io, figures);
  io.clock.sleep_ms(2000);
  new_line(io, figures);
  new_line(io, figures);
  say(io, "Returning To BBS!!");
  end_call(io, 0);
}

void send_raw(CallDevices& io, CallFigures& figures, std::string_view text) {
  local_write(io, text);
  if (io.local_mode) return;
  for (char c : text) {
    if (!carrier_present(io)) return;
    check_time_limit(io, figures);
    check_carrier(io, figures);
    purge_transmit(io);
    purge_receive_at_next_look(io);
    send_bytes(io, std::string_view(&c, 1));
    // Where the old kit waited for each byte to leave, the door waits once
    // much is queued, so a caller who stops reading meets the guards here.
    drain_backed_up_output(io, figures);
  }
}

void new_line(CallDevices& io, CallFigures& figures) { send_raw(io, figures, "\r\n"); }

void chat_new_line(CallDevices& io, CallFigures& figures) {
  local_write(io, "\r\n");
  if (io.local_mode) return;
  check_time_limit(io, figures);
  check_carrier(io, figures);
  send_bytes(io, "\r\n");
  drain_backed_up_output(io, figures);
}

void flush_output(CallDevices& io, CallFigures& figures) {
  CallerLink* link = live_link(io);
  if (!link || link->write_queued()) return;
  Clock& clock = io.clock;
  const int64_t stall_ms = int64_t{std::max(io.stall_minutes, 1)} * 60000;
  const uint64_t first_progress = link->output_progress();
  for (;;) {
    check_end_signal(io, figures);
    check_carrier(io, figures);
    // The link keeps the time: output that stood still in an outer wait
    // (a sysop key's action runs inside one) has stood still here too.
    const int64_t still = link->output_still_ms(clock.monotonic_ms());
    // Past the time limit, a caller whose output moves gets the limit's own
    // message; one whose output stands still could never read it, and the
    // call then ends as a carrier loss after a short while. So does a call
    // already ending on time whose goodbye stands still.
    const bool over_time = !figures.time_expired && minutes_left_at(figures, clock.now()) < 0;
    if (over_time && link->output_progress() != first_progress) check_time_limit(io, figures);
    const int64_t patience =
        over_time || figures.time_expired ? CallerLink::closing_patience_ms : stall_ms;
    if (still >= patience)
      end_stalled_call(io, figures,
                       over_time ? std::string("Time limit passed while the caller's "
                                               "output stood still\r\n")
                                 : "The caller's output stood still for " +
                                       std::to_string(still / 1000) + " seconds\r\n");
    LocalKeyboard* keyboard = run_waiting_function_key(io) ? &io.keyboard : nullptr;
    // A key's action may have ended the call or taken the link.
    link = live_link(io);
    if (!link) return;
    const int64_t timeout =
        std::min(patience - still, ms_until_minute_change(figures, clock.now()));
    if (wait_for_output(*link, keyboard, static_cast<int>(std::max<int64_t>(timeout, 1)), &clock) ==
        WaitResult::output_drained)
      return;
  }
}

void drain_backed_up_output(CallDevices& io, CallFigures& figures) {
  CallerLink* link = live_link(io);
  if (link && link->queued_output() >= backed_up_bytes) flush_output(io, figures);
}

void refresh_local(CallDevices& io, CallFigures& figures) {
  // The caller's bytes leave first: the sysop's screen follows them and
  // never runs ahead, and the caller does not wait for its drawing.
  if (CallerLink* link = live_link(io)) link->write_queued();
  if (io.terminal && !io.terminal->suspended()) io.terminal->draw(io.screen);
  flush_output(io, figures);
}

}  // namespace valtren
