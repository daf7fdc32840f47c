// say and its writers: "@X" colour codes become ANSI sequences, @-macros
// become the caller's figures, and every character reaches both the
// caller's line and the local screen.
#include "door/caller_output.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "door/call_guards.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "door/macros.h"
#include "platform/cell_screen.h"

namespace valtren {
namespace {

// Indexed by the hex digit's value; the low three bits are the PC colour,
// bit 3 is bold (foreground) or blink (background).
constexpr std::array<std::string_view, 16> foreground_prefixes{
    "\x1b[0;30;", "\x1b[0;34;", "\x1b[0;32;", "\x1b[0;36;", "\x1b[0;31;", "\x1b[0;35;",
    "\x1b[0;33;", "\x1b[0;37;", "\x1b[1;30;", "\x1b[1;34;", "\x1b[1;32;", "\x1b[1;36;",
    "\x1b[1;31;", "\x1b[1;35;", "\x1b[1;33;", "\x1b[1;37;"};
constexpr std::array<std::string_view, 8> background_suffixes{"40m", "44m", "42m", "46m",
                                                              "41m", "45m", "43m", "47m"};
constexpr std::string_view blink_sequence = "\x1b[5m";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool digit_or_capital(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string_view colour_prefix(char foreground) {
  int v = hex_value(foreground);
  return v < 0 ? std::string_view{} : foreground_prefixes[v];
}

std::string_view colour_suffix(char background) {
  int v = hex_value(background);
  return v < 0 ? std::string_view{} : background_suffixes[v & 7];
}

void local_write(DoorState& state, std::string_view text) { state.screen.write(text); }

void local_notice(DoorState& state, std::string_view text) {
  local_write(state, text);
  state.sysop_notices.emplace_back(text);
}

void say(DoorState& state, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '@') {
      put_caller_char(state, static_cast<uint8_t>(c));
      ++i;
      continue;
    }
    if (i + 1 < text.size() && (text[i + 1] == 'X' || text[i + 1] == 'x')) {
      if (i + 3 < text.size()) {
        send_colour_code(state, text[i + 2], text[i + 3]);
        i += 4;
      } else {
        for (; i < text.size(); ++i) put_caller_char(state, static_cast<uint8_t>(text[i]));
      }
      continue;
    }
    std::size_t used = expand_macro(state, text.substr(i));
    if (used == 0) {
      put_caller_char(state, '@');
      ++i;
    } else {
      i += used;
    }
  }
}

void sayf(DoorState& state, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  say(state, text);
}

void send_colour_code(DoorState& state, char background, char foreground) {
  if (!digit_or_capital(background) || !digit_or_capital(foreground)) {
    put_caller_char(state, '@');
    put_caller_char(state, 'X');
    put_caller_char(state, static_cast<uint8_t>(background));
    put_caller_char(state, static_cast<uint8_t>(foreground));
    return;
  }
  if (!state.ansi_mode) return;
  // A capital beyond F passes the test above but names no colour; such a
  // code is swallowed like a valid one.
  if (hex_value(background) < 0 || hex_value(foreground) < 0) return;
  std::string sequence(colour_prefix(foreground));
  sequence += colour_suffix(background);
  send_to_modem(state, sequence);
  local_write(state, sequence);
  if (hex_value(background) >= 8) {
    send_to_modem(state, blink_sequence);
    local_write(state, blink_sequence);
  }
}

void put_caller_char(DoorState& state, uint8_t ch) {
  if (!state.local_mode) {
    if (ch == '\r' || ch == '\n') {
      if (ch != state.last_char_sent) send_bytes(state, "\r\n");
    } else {
      char c = static_cast<char>(ch);
      send_bytes(state, std::string_view(&c, 1));
    }
    state.last_char_sent = ch;
  }
  state.screen.put_char(ch);
}

void send_to_modem(DoorState& state, std::string_view text) {
  if (state.local_mode) {
    local_write(state, text);
    return;
  }
  if (!carrier_present(state)) return;
  send_bytes(state, text);
}

void send_raw(DoorState& state, std::string_view text) {
  local_write(state, text);
  if (state.local_mode) return;
  for (char c : text) {
    if (!carrier_present(state)) return;
    check_time_limit(state);
    check_carrier(state);
    purge_transmit(state);
    purge_receive_at_next_look(state);
    send_bytes(state, std::string_view(&c, 1));
    // Where the old kit waited for each byte to leave, the door waits once
    // much is queued, so a caller who stops reading meets the guards here.
    drain_backed_up_output(state);
  }
}

void new_line(DoorState& state) { send_raw(state, "\r\n"); }

void chat_new_line(DoorState& state) {
  local_write(state, "\r\n");
  if (state.local_mode) return;
  check_time_limit(state);
  check_carrier(state);
  send_bytes(state, "\r\n");
  drain_backed_up_output(state);
}

}  // namespace valtren
