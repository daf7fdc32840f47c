// CP437 to UTF-8 for the caller's screen and UTF-8 back to CP437 for the
// caller's keys; see charset_filter.h.
#include "platform/charset_filter.h"

#include <cctype>
#include <utility>

#include "platform/cp437.h"

namespace valtren {

namespace {

constexpr uint8_t esc = 0x1B, can = 0x18, sub = 0x1A;

// Control bytes that a terminal acts on and the board sends for that; the
// other low bytes are glyphs on a PC's screen.
bool kept_control(uint8_t b) {
  return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == sub ||
         b == esc;
}

void append_text(uint8_t b, std::string& out) {
  if ((b >= 0x20 && b < 0x80) || kept_control(b))
    out += static_cast<char>(b);
  else
    out += cp437_to_utf8(b);
}

}  // namespace

std::optional<Charset> parse_charset(std::string_view text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "cp437") return Charset::cp437;
  if (lower == "utf8" || lower == "utf-8") return Charset::utf8;
  return std::nullopt;
}

void CharsetFilter::encode(std::span<const uint8_t> in, std::string& out) {
  for (uint8_t b : in) {
    // Inside a sequence every byte is the terminal's, not text; a control
    // byte there is still a control, ESC starts over, CAN and SUB cancel.
    if (escape_ != Escape::none && b < 0x20) {
      if (b == esc)
        escape_ = Escape::esc;
      else if (b == can || b == sub)
        escape_ = Escape::none;
      out += static_cast<char>(b);
      continue;
    }
    switch (escape_) {
      case Escape::none:
        if (b == esc) escape_ = Escape::esc;
        append_text(b, out);
        continue;
      case Escape::esc:
        if (b == '[')
          escape_ = Escape::csi;
        else if (b >= 0x20 && b < 0x30)
          escape_ = Escape::intermediate;
        else if (b < 0x80)
          escape_ = Escape::none;  // a two-byte sequence: ESC 7, ESC c ...
        else
          break;  // not a sequence after all: the byte is text
        out += static_cast<char>(b);
        continue;
      case Escape::csi:
        if (b >= 0x40 && b < 0x7F) escape_ = Escape::none;  // the final byte
        if (b >= 0x80) break;  // malformed: the sequence ends, the byte is text
        out += static_cast<char>(b);
        continue;
      case Escape::intermediate:
        if (b >= 0x30) escape_ = Escape::none;
        if (b >= 0x80) break;
        out += static_cast<char>(b);
        continue;
    }
    escape_ = Escape::none;
    append_text(b, out);
  }
}

void CharsetFilter::decoded(std::string& out) {
  if (std::exchange(forget_, false)) return;
  const bool malformed = code_ < least_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ < 0xE000);
  const int b = malformed ? -1 : unicode_to_cp437(code_);
  // A glyph of a control byte would act as that key (☺ as Ctrl-A): '?'.
  out += static_cast<char>(b < 0x80 ? '?' : b);
}

void CharsetFilter::decode(std::span<const uint8_t> in, std::string& out) {
  for (uint8_t b : in) {
    if (continuations_ > 0) {
      if ((b & 0xC0) == 0x80) {
        code_ = (code_ << 6) | (b & 0x3Fu);
        if (--continuations_ == 0) decoded(out);
        continue;
      }
      // The character was cut short: it is lost, the byte starts afresh.
      continuations_ = 0;
      if (!std::exchange(forget_, false)) out += '?';
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b >= 0xC2 && b < 0xE0) {
      code_ = b & 0x1Fu, least_ = 0x80, continuations_ = 1;
    } else if (b >= 0xE0 && b < 0xF0) {
      code_ = b & 0x0Fu, least_ = 0x800, continuations_ = 2;
    } else if (b >= 0xF0 && b < 0xF5) {
      code_ = b & 0x07u, least_ = 0x10000, continuations_ = 3;
    } else {
      out += '?';  // a stray continuation byte or one no UTF-8 has
    }
  }
}

}  // namespace valtren
