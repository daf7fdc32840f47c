// The time limit, reckoned from the clock on every run, the carrier, the
// end signals and the idle caller, and the guarded writers and output waits
// they call and that call them. Each guard ends the call itself, through
// end_call.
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
#include "door/transaction_log.h"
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
  log_ending(io, std::string("ended by ") + end_signal_name(sig));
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
  run_function_key(io, *key, FunctionKeyFrom::wait);
  return true;
}

// The sysop is told why, then the line counts as lost.
[[noreturn]] void end_stalled_call(CallDevices& io, CallFigures& figures, const std::string& why) {
  local_notice(io, why);
  if (io.link) io.link->drop_line();
  end_as_carrier_loss(io, figures);
}

// Seconds a prompt may stay silent before the warning: a minute before the
// end, or half-way through a guard of one minute, which has no minute to
// spare; and the seconds the warning gives.
int64_t idle_warning_after_s(int idle_minutes) {
  return idle_minutes == 1 ? 30 : int64_t{idle_minutes - 1} * 60;
}
int64_t idle_grace_s(int idle_minutes) {
  return int64_t{idle_minutes} * 60 - idle_warning_after_s(idle_minutes);
}

bool idle_guard_watching(const CallDevices& io) {
  return io.idle_minutes > 0 && !io.local_mode && io.idle.watching;
}

// The moment of the guard's next step: the warning, or the end the warning
// announced.
int64_t next_idle_step(const CallDevices& io) {
  return io.idle.warned ? io.idle.warned_at + idle_grace_s(io.idle_minutes)
                        : io.idle.since + idle_warning_after_s(io.idle_minutes);
}

std::string minutes_text(int64_t minutes) {
  return minutes == 1 ? "1 minute" : std::to_string(minutes) + " minutes";
}

}  // namespace

std::string idle_warning(int idle_minutes) {
  const int64_t grace = idle_grace_s(idle_minutes);
  const std::string left =
      grace % 60 == 0 ? minutes_text(grace / 60) : std::to_string(grace) + " seconds";
  return "You have been idle; the call ends in " + left + " unless you press a key.";
}

void start_idle_watch(CallDevices& io) {
  // The sysop answers those (registration's fields), the caller told to
  // keep off the keyboard meanwhile.
  if (io.idle.sysop_actions > 0) return;
  io.idle = IdleWatch{.watching = true, .since = io.clock.now()};
}

void stop_idle_watch(CallDevices& io) { io.idle.watching = false; }

void check_idle(CallDevices& io, CallFigures& figures) {
  if (!idle_guard_watching(io)) return;
  const int64_t now = io.clock.now();
  if (now < next_idle_step(io)) return;
  if (!io.idle.warned) {
    io.idle.warned = true;
    io.idle.warned_at = now;
    // Not new_line: its purge would throw away the key that answers it.
    // The prompt and what was typed stay as they are above the warning.
    const std::string line = "\r\n" + idle_warning(io.idle_minutes) + "\r\n";
    local_write(io, line);
    send_bytes(io, line);
    return;
  }
  local_notice(io, "The caller typed nothing at a prompt for " +
                       minutes_text((now - io.idle.since) / 60) + "\r\n");
  // A caller who is still on the line is let go of, as the goodbye does.
  hang_up(io);
  end_as_carrier_loss(io, figures);
}

int64_t ms_until_idle_step(CallDevices& io) {
  if (!idle_guard_watching(io)) return -1;
  // The clock counts whole seconds: waking a second's fraction late is
  // waking no sooner than the moment.
  return std::max<int64_t>(next_idle_step(io) - io.clock.now(), 1) * 1000;
}

void run_function_key(CallDevices& io, uint16_t key, FunctionKeyFrom from) {
  if (!io.function_keys) return;
  IdleWatch held = io.idle;
  const int64_t began = io.clock.now();
  // Prompts inside the action are not watched; the watch held here takes
  // up again as it was, moved on by the time the action took.
  io.idle.watching = false;
  ++io.idle.sysop_actions;
  if (from == FunctionKeyFrom::answer)
    io.function_keys->run_in_answer(key);
  else
    io.function_keys->run_in_wait(key);
  const int64_t took = std::max<int64_t>(io.clock.now() - began, 0);
  held.since += took;
  held.warned_at += took;
  io.idle = held;
}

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
  log_ending(io, "the time limit was reached");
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
  log_ending(io, "carrier lost");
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

void refresh_local(CallDevices& io, CallFigures& figures, bool before_wait) {
  // The caller's bytes leave first: the sysop's screen follows them and
  // never runs ahead, and the caller does not wait for its drawing.
  CallerLink* link = live_link(io);
  if (link) link->write_queued();
  if (io.terminal && !io.terminal->suspended()) {
    if (before_wait && link)
      io.terminal->draw(io.screen, [link] { return link->input_waiting(); });
    else
      io.terminal->draw(io.screen);
  }
  flush_output(io, figures);
}

}  // namespace valtren
