// Sysop chat: each byte goes out as it comes, with no line buffer, and every
// byte the caller sends is kept, also those that arrive together (a pasted
// line). The loop polls the local keyboard first, then the caller's line,
// and sleeps in the door's one wait when neither has anything.
#include "door/chat.h"

#include "door/call_devices.h"
#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/console_state.h"
#include "door/door_port.h"
#include "door/local_screen.h"
#include "platform/cell_screen.h"
#include "platform/keyboard.h"

namespace valtren {

namespace {

constexpr uint8_t chat_attr = 0x0F;

// A caller's byte: Enter and line feed become a line end on both sides;
// anything else is echoed and written as the two terminals interpret it.
void handle_caller_byte(CallDevices& io, CallFigures& figures, uint8_t byte) {
  if (byte == '\r' || byte == '\n') {
    chat_new_line(io, figures);
  } else {
    send_bytes(io, std::string_view(reinterpret_cast<const char*>(&byte), 1));
    io.screen.put_char(byte);
  }
  check_carrier(io, figures);
  // A caller who sends without reading meets the guards here.
  drain_backed_up_output(io, figures);
}

}  // namespace

void sysop_chat(CallDevices& io, CallFigures& figures, ConsoleState& console) {
  console.chat_active = true;
  io.screen.set_attribute(chat_attr);
  local_write(io, "\n\rSYSOP   F10 to Exit Chat Mode..\n\r");
  say(io, "@X0D\n\rSysop Breaking In To Chat... ");
  if (!io.local_mode) {
    purge_transmit(io);
    purge_receive(io);
  }
  while (console.chat_active) {
    if (io.keyboard.key_waiting()) {
      const uint16_t key = io.keyboard.read_key();
      if (key != 0) echo_sysop_key(io, figures, key);
      continue;
    }
    const uint8_t byte = io.local_mode ? 0 : receive_byte(io);
    if (byte != 0) {
      handle_caller_byte(io, figures, byte);
      continue;
    }
    // Nothing waiting: a line that dropped ends the door here rather than
    // at a byte that can no longer come.
    check_carrier(io, figures);
    wait_for_key(io, figures);
  }
  send_raw(io, figures, "\n\r Ending Chat Mode...\n\r");
}

void end_chat(ConsoleState& console) { console.chat_active = false; }

void echo_sysop_key(CallDevices& io, CallFigures& figures, uint16_t key) {
  const auto c = static_cast<uint8_t>(key & 0xFF);
  if (c == 0) {
    if (io.function_keys) io.function_keys->run_in_wait(key);
  } else if (c == '\r' || c == '\n') {
    // Not new_line: its purge would drop what the caller is typing.
    chat_new_line(io, figures);
  } else {
    io.screen.put_char(c);
    if (!io.local_mode) {
      char ch = static_cast<char>(c);
      send_bytes(io, std::string_view(&ch, 1));
    }
  }
}

}  // namespace valtren
