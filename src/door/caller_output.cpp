// say and its writers: "@X" colour codes become ANSI sequences, @-macros
// become the caller's figures, and every character reaches both the
// caller's line and the local screen.
#include "door/caller_output.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "door/call_devices.h"
#include "door/door_port.h"
#include "door/local_screen.h"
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

constexpr std::size_t longest_reach = 20;  // characters searched for a macro's closing '@'

}  // namespace

std::string_view colour_prefix(char foreground) {
  int v = hex_value(foreground);
  return v < 0 ? std::string_view{} : foreground_prefixes[v];
}

std::string_view colour_suffix(char background) {
  int v = hex_value(background);
  return v < 0 ? std::string_view{} : background_suffixes[v & 7];
}

void say(CallDevices& io, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '@') {
      put_caller_char(io, static_cast<uint8_t>(c));
      ++i;
      continue;
    }
    if (i + 1 < text.size() && (text[i + 1] == 'X' || text[i + 1] == 'x')) {
      if (i + 3 < text.size()) {
        send_colour_code(io, text[i + 2], text[i + 3]);
        i += 4;
      } else {
        for (; i < text.size(); ++i) put_caller_char(io, static_cast<uint8_t>(text[i]));
      }
      continue;
    }
    std::size_t used = expand_macro(io, text.substr(i));
    if (used == 0) {
      put_caller_char(io, '@');
      ++i;
    } else {
      i += used;
    }
  }
}

void sayf(CallDevices& io, const char* format, ...) {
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
  say(io, text);
}

void send_colour_code(CallDevices& io, char background, char foreground) {
  if (!digit_or_capital(background) || !digit_or_capital(foreground)) {
    put_caller_char(io, '@');
    put_caller_char(io, 'X');
    put_caller_char(io, static_cast<uint8_t>(background));
    put_caller_char(io, static_cast<uint8_t>(foreground));
    return;
  }
  if (!io.ansi_mode) return;
  // A capital beyond F passes the test above but names no colour; such a
  // code is swallowed like a valid one.
  if (hex_value(background) < 0 || hex_value(foreground) < 0) return;
  std::string sequence(colour_prefix(foreground));
  sequence += colour_suffix(background);
  send_to_modem(io, sequence);
  local_write(io, sequence);
  if (hex_value(background) >= 8) {
    send_to_modem(io, blink_sequence);
    local_write(io, blink_sequence);
  }
}

void put_caller_char(CallDevices& io, uint8_t ch) {
  if (!io.local_mode) {
    if (ch == '\r' || ch == '\n') {
      if (ch != io.last_char_sent) send_bytes(io, "\r\n");
    } else {
      char c = static_cast<char>(ch);
      send_bytes(io, std::string_view(&c, 1));
    }
    io.last_char_sent = ch;
  }
  io.screen.put_char(ch);
}

void send_to_modem(CallDevices& io, std::string_view text) {
  if (io.local_mode) {
    local_write(io, text);
    return;
  }
  if (!carrier_present(io)) return;
  send_bytes(io, text);
}

// ANSI.SYS homes the cursor when it clears; a VT-style terminal does not,
// so the home is said.
void clear_screen(CallDevices& io) {
  if (io.ansi_mode) say(io, "\x1b[40m\x1b[2J\x1b[H");
}

std::size_t expand_macro(CallDevices& io, std::string_view text) {
  if (!io.macros || text.empty() || text[0] != '@') return 0;
  std::size_t close = text.find('@', 1);
  if (close == std::string_view::npos || close > longest_reach) return 0;
  std::string_view name = text.substr(0, close + 1);
  std::string value;
  if (!io.macros->macro_value(name, value)) return 0;
  say(io, value);
  return name.size();
}

}  // namespace valtren
