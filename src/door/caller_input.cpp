// read_line: one answer from the caller's line and the local keyboard at
// once, with both call guards around every key. Waiting blocks in poll()
// until a key may be there or the time limit can next change. A masked
// answer (the registration password) follows the same rules and only shows
// '*' for each character, on both screens.
#include "door/caller_input.h"

#include <algorithm>
#include <string>

#include "door/call_guards.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "door/sysop_keys.h"
#include "platform/caller_link.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/wait.h"

namespace valtren {
namespace {

// handle_local_key with the echo of a local-mode character chosen; the
// key's character, 0 for an extended key.
uint8_t take_local_key(DoorState& state, uint16_t key, Echo echo) {
  const auto c = static_cast<uint8_t>(key & 0xFF);
  if (c == 0) {
    dispatch_sysop_key(state, key);
  } else {
    check_time_limit(state);
    if (state.local_mode) {
      if (auto shown = local_key_echo(c, echo)) state.screen.put_char(static_cast<uint8_t>(*shown));
    } else {
      purge_transmit(state);
      purge_receive(state);
    }
  }
  state.last_key = c;
  check_time_limit(state);
  return c;
}

// Each kind of key meets the guards in its own order before its echo.
void guard_key(DoorState& state, KeyKind kind) {
  check_time_limit(state);
  check_carrier(state);
  if (kind == KeyKind::erase) {
    check_time_limit(state);
    check_carrier(state);
  } else {
    check_carrier(state);
    check_time_limit(state);
  }
}

void read_line_remote(DoorState& state, int max_chars, Echo echo) {
  check_time_limit(state);
  check_carrier(state);
  purge_transmit(state);
  purge_receive(state);
  std::string answer;
  for (;;) {
    check_time_limit(state);
    uint8_t key = 0;
    bool had_input = false;
    if (state.keyboard.key_waiting()) {
      check_time_limit(state);
      purge_transmit(state);
      purge_receive(state);
      key = take_local_key(state, state.keyboard.read_key(), echo);
      state.screen.set_attribute(0x0F);
      check_carrier(state);
      had_input = true;
    } else {
      check_time_limit(state);
      key = receive_byte(state);
      check_carrier(state);
      had_input = key != 0;
    }
    check_time_limit(state);
    if (key == 0) {
      if (!had_input) wait_for_key(state);
      continue;
    }
    AnswerStep step = edit_answer(answer, key, InputMode::remote, max_chars, echo);
    if (step.done) break;
    guard_key(state, step.kind);
    for (char c : step.to_screen) state.screen.put_char(static_cast<uint8_t>(c));
    if (!step.to_caller.empty()) send_bytes(state, step.to_caller);
    answer = std::move(step.answer);
    // A caller who types without reading meets the output's guards here,
    // before the echoes and bells pile up.
    drain_backed_up_output(state);
  }
  state.input_line = answer;
  check_time_limit(state);
}

void read_line_local(DoorState& state, int max_chars, Echo echo) {
  CellScreen& screen = state.screen;
  uint16_t field = screen.cursor();
  screen.write(std::string(static_cast<std::size_t>(std::max(max_chars, 0)), ' '));
  screen.set_cursor(field);
  std::string answer;
  bool done = max_chars < 0;
  while (!done) {
    check_time_limit(state);
    if (!state.keyboard.key_waiting()) {
      wait_for_key(state);
      continue;
    }
    const uint8_t key = take_local_key(state, state.keyboard.read_key(), echo);
    if (key == 0) continue;
    AnswerStep step = edit_answer(answer, key, InputMode::local, max_chars, echo);
    if (step.kind == KeyKind::erase) check_time_limit(state);
    if (step.erase_left) {
      screen.set_cursor(screen.cursor_row(), screen.cursor_col() - 1);
      screen.write(" ");
      screen.set_cursor(screen.cursor_row(), screen.cursor_col() - 1);
    }
    answer = std::move(step.answer);
    done = step.done;
  }
  check_time_limit(state);
  state.input_line = answer;
}

}  // namespace

void read_line(DoorState& state, int max_chars, Echo echo) {
  if (state.local_mode)
    read_line_local(state, max_chars, echo);
  else
    read_line_remote(state, max_chars, echo);
}

void handle_local_key(DoorState& state, uint16_t key) { take_local_key(state, key, Echo::plain); }

void echo_sysop_key(DoorState& state, uint16_t key) {
  const auto c = static_cast<uint8_t>(key & 0xFF);
  if (c == 0) {
    dispatch_sysop_key(state, key, KeyTable::chat);
  } else if (c == '\r' || c == '\n') {
    // Not new_line: its purge would drop what the caller is typing.
    chat_new_line(state);
  } else {
    state.screen.put_char(c);
    if (!state.local_mode) {
      char ch = static_cast<char>(c);
      send_bytes(state, std::string_view(&ch, 1));
    }
  }
}

void refresh_local(DoorState& state) {
  if (state.terminal && !state.terminal->suspended()) state.terminal->draw(state.screen);
  flush_output(state);
}

void wait_for_key(DoorState& state, int64_t max_wait_ms) {
  check_end_signal(state);
  refresh_local(state);
  int64_t timeout = std::min(max_wait_ms, ms_until_minute_change(state, state.clock.now()));
  CallerLink* link = state.local_mode ? nullptr : state.link.get();
  // Something to poll means a real wait, whatever the clock; with nothing
  // (a test keyboard in local mode) a test clock moves on instead.
  bool nothing_to_poll = !link && state.keyboard.wait_fd() < 0;
  wait_for_input(link, &state.keyboard, static_cast<int>(timeout),
                 nothing_to_poll ? &state.clock : nullptr);
  check_end_signal(state);
}

}  // namespace valtren
