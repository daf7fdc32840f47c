// read_line: one answer from the caller's line and the local keyboard at
// once, with both call guards around every key and the idle guard over the
// prompt. Waiting blocks in poll() until a key may be there or the time
// limit or the idle guard can next act. A masked answer (the registration
// password) follows the same rules and only shows '*' for each character,
// on both screens.
#include "door/caller_input.h"

#include <algorithm>
#include <string>

#include "door/call_devices.h"
#include "door/call_figures.h"
#include "door/call_guards.h"
#include "door/door_port.h"
#include "door/time_limit.h"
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
uint8_t take_local_key(CallDevices& io, CallFigures& figures, uint16_t key, Echo echo) {
  const auto c = static_cast<uint8_t>(key & 0xFF);
  if (c == 0) {
    run_function_key(io, key, FunctionKeyFrom::answer);
  } else {
    check_time_limit(io, figures);
    if (io.local_mode) {
      if (auto shown = local_key_echo(c, echo)) io.screen.put_char(static_cast<uint8_t>(*shown));
    } else {
      purge_transmit(io);
      purge_receive(io);
    }
  }
  check_time_limit(io, figures);
  return c;
}

// Each kind of key meets the guards in its own order before its echo.
void guard_key(CallDevices& io, CallFigures& figures, KeyKind kind) {
  check_time_limit(io, figures);
  check_carrier(io, figures);
  if (kind == KeyKind::erase) {
    check_time_limit(io, figures);
    check_carrier(io, figures);
  } else {
    check_carrier(io, figures);
    check_time_limit(io, figures);
  }
}

std::string read_line_remote(CallDevices& io, CallFigures& figures, int max_chars, Echo echo) {
  check_time_limit(io, figures);
  check_carrier(io, figures);
  purge_transmit(io);
  purge_receive(io);
  start_idle_watch(io);
  // The purge has just read the caller's line to its end: the first pass
  // takes that as its look and waits, and the wait's poll shows any key
  // typed since. One read of the line instead of two per question.
  bool line_just_read = true;
  std::string answer;
  for (;;) {
    check_time_limit(io, figures);
    uint8_t key = 0;
    bool had_input = false;
    if (io.keyboard.key_waiting()) {
      check_time_limit(io, figures);
      purge_transmit(io);
      purge_receive(io);
      key = take_local_key(io, figures, io.keyboard.read_key(), echo);
      io.screen.set_attribute(0x0F);
      check_carrier(io, figures);
      had_input = true;
      line_just_read = false;
    } else {
      check_time_limit(io, figures);
      key = line_just_read ? 0 : receive_byte(io);
      line_just_read = false;
      check_carrier(io, figures);
      had_input = key != 0;
      // Any key from the caller's line shows someone is there, also one
      // the answer refuses; the sysop's keys do not.
      if (had_input) start_idle_watch(io);
    }
    check_time_limit(io, figures);
    if (key == 0) {
      check_idle(io, figures);
      if (!had_input) wait_for_key(io, figures);
      continue;
    }
    AnswerStep step = edit_answer(answer, key, InputMode::remote, max_chars, echo);
    if (step.done) break;
    guard_key(io, figures, step.kind);
    for (char c : step.to_screen) io.screen.put_char(static_cast<uint8_t>(c));
    if (!step.to_caller.empty()) send_bytes(io, step.to_caller);
    answer = std::move(step.answer);
    // A caller who types without reading meets the output's guards here,
    // before the echoes and bells pile up.
    drain_backed_up_output(io, figures);
  }
  stop_idle_watch(io);
  check_time_limit(io, figures);
  return answer;
}

std::string read_line_local(CallDevices& io, CallFigures& figures, int max_chars, Echo echo) {
  CellScreen& screen = io.screen;
  uint16_t field = screen.cursor();
  screen.write(std::string(static_cast<std::size_t>(std::max(max_chars, 0)), ' '));
  screen.set_cursor(field);
  std::string answer;
  bool done = max_chars < 0;
  while (!done) {
    check_time_limit(io, figures);
    if (!io.keyboard.key_waiting()) {
      wait_for_key(io, figures);
      continue;
    }
    const uint8_t key = take_local_key(io, figures, io.keyboard.read_key(), echo);
    if (key == 0) continue;
    AnswerStep step = edit_answer(answer, key, InputMode::local, max_chars, echo);
    if (step.kind == KeyKind::erase) check_time_limit(io, figures);
    if (step.erase_left) {
      screen.set_cursor(screen.cursor_row(), screen.cursor_col() - 1);
      screen.write(" ");
      screen.set_cursor(screen.cursor_row(), screen.cursor_col() - 1);
    }
    answer = std::move(step.answer);
    done = step.done;
  }
  check_time_limit(io, figures);
  return answer;
}

}  // namespace

std::string read_line(CallDevices& io, CallFigures& figures, int max_chars, Echo echo) {
  return io.local_mode ? read_line_local(io, figures, max_chars, echo)
                       : read_line_remote(io, figures, max_chars, echo);
}

uint8_t handle_local_key(CallDevices& io, CallFigures& figures, uint16_t key) {
  return take_local_key(io, figures, key, Echo::plain);
}

void wait_for_key(CallDevices& io, CallFigures& figures, int64_t max_wait_ms) {
  check_end_signal(io, figures);
  refresh_local(io, figures, true);
  int64_t timeout = std::min(max_wait_ms, ms_until_minute_change(figures, io.clock.now()));
  if (const int64_t idle_step = ms_until_idle_step(io); idle_step >= 0)
    timeout = std::min(timeout, idle_step);
  CallerLink* link = io.local_mode ? nullptr : io.link.get();
  // Something to poll means a real wait, whatever the clock; with nothing
  // (a test keyboard in local mode) a test clock moves on instead.
  bool nothing_to_poll = !link && io.keyboard.wait_fd() < 0;
  wait_for_input(link, &io.keyboard, static_cast<int>(timeout),
                 nothing_to_poll ? &io.clock : nullptr);
  check_end_signal(io, figures);
}

}  // namespace valtren
