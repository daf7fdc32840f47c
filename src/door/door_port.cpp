// The caller's port over the link layer. Local mode never opens one, and
// every procedure here is then a no-op, as is any call after the close.
// Waiting for output to leave is guarded like waiting for a key.
#include "door/door_port.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_state.h"
#include "door/host_files.h"
#include "door/sysop_keys.h"
#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/wait.h"

namespace valtren {

namespace {

// Queued output beyond this makes a line end wait for the caller.
constexpr size_t backed_up_bytes = 4096;

// The link output goes to, or null (local mode, closed, gone).
CallerLink* live_link(DoorState& state) {
  if (state.local_mode || !state.link) return nullptr;
  return state.link.get();
}

// A sysop's function key waiting while output waits runs at once, from
// the table in use (chat's while chat runs). False when a typed character
// waits instead: it is kept for the next read, and the keyboard is not
// watched until then.
bool run_waiting_function_key(DoorState& state) {
  if (!state.keyboard.key_waiting()) return true;
  std::optional<uint16_t> key = state.keyboard.peek_key();
  if (!key || (*key & 0xFF) != 0) return false;
  state.keyboard.read_key();
  dispatch_sysop_key(state, *key, state.console.chat_active ? KeyTable::chat : KeyTable::normal);
  return true;
}

// The sysop is told why, then the line counts as lost.
[[noreturn]] void end_stalled_call(DoorState& state, const std::string& why) {
  local_notice(state, why);
  if (state.link) state.link->drop_line();
  end_as_carrier_loss(state);
}

}  // namespace

void open_port(DoorState& state) {
  // A terminal that is there but cannot be used is said, never hidden.
  const std::string unusable = "valtren: cannot use the terminal: " + state.console_missing;
  if (state.local_mode) {
    if (state.console_missing.empty()) return;
    local_notice(state, state.console_unusable
                            ? unusable + "\n"
                            : "valtren: a local call needs the sysop's terminal (" +
                                  state.console_missing + ")\n");
    end_call(state, static_cast<int>(OpenError::no_console));
  }
  if (state.console_unusable)
    std::fprintf(stderr, "%s; the call goes on without the console\n", unusable.c_str());
  std::string_view rate(reinterpret_cast<const char*>(state.pcboard_sys.data()) +
                            pcboard_offsets::port_speed,
                        5);
  char digit = static_cast<char>(state.pcboard_sys[pcboard_offsets::port_digit]);
  LinkOpen opened = state.link_opener.open(digit, rate);
  if (opened.link) {
    state.link = std::move(opened.link);
    return;
  }
  local_notice(state, "Can't Open Com Port\n\r");
  if (!opened.detail.empty()) state.sysop_notices.push_back("(" + opened.detail + ")\n");
  int status = opened.exit_status();
  end_call(state, status != 0 ? status : 1);
}

bool carrier_present(DoorState& state) {
  if (state.local_mode || !state.link) return true;
  return state.link->carrier_present();
}

void toggle_dtr(DoorState& state) {
  if (state.local_mode || !state.link) return;
  state.link->toggle_dtr();
}

void hang_up(DoorState& state) {
  if (state.local_mode || !state.link) return;
  // The hang-up waits; the sysop sees the screen first. What is queued
  // leaves with the hang-up, which waits for it only while it moves.
  if (state.terminal && !state.terminal->suspended()) state.terminal->draw(state.screen);
  state.link->hang_up(state.clock);
}

// The old kit's transmit buffer was already empty whenever the door purged
// it (the door waited after every byte), so there is nothing of ours to
// discard: queued output stays and goes out at the next wait.
void purge_transmit(DoorState&) {}

void purge_receive(DoorState& state) {
  if (state.local_mode || !state.link) return;
  state.link->purge_receive();
}

uint8_t receive_byte(DoorState& state) {
  if (state.local_mode || !state.link) return 0;
  return state.link->receive();
}

void send_bytes(DoorState& state, std::string_view bytes) {
  if (state.local_mode || !state.link) return;
  state.link->send(bytes);
}

void flush_output(DoorState& state) {
  CallerLink* link = live_link(state);
  if (!link || link->write_queued()) return;
  Clock& clock = state.clock;
  const int64_t stall_ms = int64_t{std::max(state.stall_minutes, 1)} * 60000;
  const uint64_t first_progress = link->output_progress();
  for (;;) {
    check_end_signal(state);
    check_carrier(state);
    // The link keeps the time: output that stood still in an outer wait
    // (a sysop key's action runs inside one) has stood still here too.
    const int64_t still = link->output_still_ms(clock.monotonic_ms());
    // Past the time limit, a caller whose output moves gets the limit's own
    // message; one whose output stands still could never read it, and the
    // call then ends as a carrier loss after a short while. So does a call
    // already ending on time whose goodbye stands still.
    const bool over_time = !state.time_expired && minutes_left_at(state, clock.now()) < 0;
    if (over_time && link->output_progress() != first_progress) check_time_limit(state);
    const int64_t patience =
        over_time || state.time_expired ? CallerLink::closing_patience_ms : stall_ms;
    if (still >= patience)
      end_stalled_call(state, over_time ? std::string("Time limit passed while the caller's "
                                                      "output stood still\r\n")
                                        : "The caller's output stood still for " +
                                              std::to_string(still / 1000) + " seconds\r\n");
    LocalKeyboard* keyboard = run_waiting_function_key(state) ? &state.keyboard : nullptr;
    // A key's action may have ended the call or taken the link.
    link = live_link(state);
    if (!link) return;
    const int64_t timeout =
        std::min(patience - still, ms_until_minute_change(state, clock.now()));
    if (wait_for_output(*link, keyboard, static_cast<int>(std::max<int64_t>(timeout, 1)), &clock) ==
        WaitResult::output_drained)
      return;
  }
}

void drain_backed_up_output(DoorState& state) {
  CallerLink* link = live_link(state);
  if (link && link->queued_output() >= backed_up_bytes) flush_output(state);
}

}  // namespace valtren
