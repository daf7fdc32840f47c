// The masked answer reader. It follows read_line's rules for both modes (the
// sysop keys, the guards, backspace, the bell, the local answer field) and
// differs only in what it echoes.
#include "door/secret_input.h"

#include <string>

#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "door/sysop_keys.h"
#include "platform/cell_screen.h"
#include "platform/keyboard.h"

namespace valtren {

namespace {

constexpr uint8_t typed_attr = 0x0F;

void step_back(CellScreen& screen) {
  if (screen.cursor_col() > 0) screen.set_cursor(screen.cursor_row(), screen.cursor_col() - 1);
}

void read_remote(DoorState& state, int max_chars, std::string& answer) {
  check_time_limit(state);
  check_carrier(state);
  purge_transmit(state);
  purge_receive(state);
  for (;;) {
    check_time_limit(state);
    uint8_t key = 0;
    bool had_input = false;
    if (state.keyboard.key_waiting()) {
      // Any local key, a function key too, drops what the caller typed
      // before it. handle_local_key echoes nothing in remote mode and runs
      // sysop keys.
      check_time_limit(state);
      purge_transmit(state);
      purge_receive(state);
      handle_local_key(state, state.keyboard.read_key());
      key = state.last_key;
      state.screen.set_attribute(typed_attr);
      had_input = true;
    } else {
      key = receive_byte(state);
      had_input = key != 0;
    }
    check_carrier(state);
    if (key == 0) {
      if (!had_input) wait_for_key(state);
      continue;
    }
    if (key == '\r' || key == 27) break;
    if (key == 8) {
      if (!answer.empty()) {
        answer.pop_back();
        state.screen.put_char(8);
        send_bytes(state, "\b");
      }
    } else if (key >= 32 && key <= 126 && static_cast<int>(answer.size()) < max_chars) {
      state.screen.put_char('*');
      send_bytes(state, "*");
      answer.push_back(static_cast<char>(key));
    } else {
      send_bytes(state, "\a");
    }
  }
}

void read_local(DoorState& state, int max_chars, std::string& answer) {
  CellScreen& screen = state.screen;
  const uint16_t field = screen.cursor();
  screen.write(std::string(max_chars, ' '));
  screen.set_cursor(field);
  int p = 0;
  while (p <= max_chars) {
    check_time_limit(state);
    if (!state.keyboard.key_waiting()) {
      wait_for_key(state);
      continue;
    }
    const uint16_t key = state.keyboard.read_key();
    const uint8_t ch = key & 0xFF;
    if (ch == 0) {
      // handle_local_key would echo the character itself in local mode, so
      // only extended keys go its way.
      if (key != 0) handle_local_key(state, key);
      continue;
    }
    state.last_key = ch;
    if (ch != '\r' && ch != 8) screen.put_char('*');
    if (ch == 8) {
      if (p > 0) {
        --p;
        answer.pop_back();
        step_back(screen);
        screen.put_char(' ');
        step_back(screen);
      }
    } else if (ch == '\r') {
      break;
    } else {
      if (p < max_chars) answer.push_back(static_cast<char>(ch));
      ++p;
    }
  }
}

}  // namespace

void read_secret_line(DoorState& state, int max_chars) {
  std::string answer;
  if (state.local_mode) read_local(state, max_chars, answer);
  else read_remote(state, max_chars, answer);
  state.input_line = answer;
  check_time_limit(state);
}

}  // namespace valtren
