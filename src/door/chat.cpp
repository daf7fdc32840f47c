// Sysop chat: each byte goes out as it comes, with no line buffer, and every
// byte the caller sends is kept, also those that arrive together (a pasted
// line). The loop polls the local keyboard first, then the caller's line,
// and sleeps in the door's one wait when neither has anything.
#include "door/chat.h"

#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "platform/cell_screen.h"
#include "platform/keyboard.h"

namespace valtren {

namespace {

constexpr uint8_t chat_attr = 0x0F;

// A caller's byte: Enter and line feed become a line end on both sides;
// anything else is echoed and written as the two terminals interpret it.
void handle_caller_byte(DoorState& state, uint8_t byte) {
  if (byte == '\r' || byte == '\n') {
    chat_new_line(state);
  } else {
    send_bytes(state, std::string_view(reinterpret_cast<const char*>(&byte), 1));
    state.screen.put_char(byte);
  }
  check_carrier(state);
  // A caller who sends without reading meets the guards here.
  drain_backed_up_output(state);
}

}  // namespace

void sysop_chat(DoorState& state) {
  state.console.chat_active = true;
  state.screen.set_attribute(chat_attr);
  local_write(state, "\n\rSYSOP   F10 to Exit Chat Mode..\n\r");
  say(state, "@X0D\n\rSysop Breaking In To Chat... ");
  if (!state.local_mode) {
    purge_transmit(state);
    purge_receive(state);
  }
  while (state.console.chat_active) {
    if (state.keyboard.key_waiting()) {
      const uint16_t key = state.keyboard.read_key();
      if (key != 0) echo_sysop_key(state, key);
      continue;
    }
    const uint8_t byte = state.local_mode ? 0 : receive_byte(state);
    if (byte != 0) {
      handle_caller_byte(state, byte);
      continue;
    }
    // Nothing waiting: a line that dropped ends the door here rather than
    // at a byte that can no longer come.
    check_carrier(state);
    wait_for_key(state);
  }
  send_raw(state, "\n\r Ending Chat Mode...\n\r");
}

void end_chat(DoorState& state) { state.console.chat_active = false; }

}  // namespace valtren
