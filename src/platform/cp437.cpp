// Code page 437 glyphs as Unicode, for the terminal and for text dumps.
#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace valtren {
namespace {

// Holds 256 characters in byte order, so glyphs[b] is what byte b shows; each char32_t is one
// element, which the static_assert counts.
constexpr std::u32string_view glyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(glyphs.size() == 256);

// The byte count follows the range: under 0x80 one byte, under 0x800 two, under 0x10000 three,
// else four. For example, 0xE9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at text[i], advancing i; U+FFFD when malformed.
char32_t decode_utf8(std::string_view text, size_t& i) {
  auto b = static_cast<uint8_t>(text[i++]);
  if (b < 0x80) return b;
  // The lead byte sets how many continuation bytes follow. A stray continuation byte (0x80-0xBF)
  // gives -1, and so U+FFFD after consuming one byte.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // 0x3F >> extra keeps the lead byte's payload bits: 5 bits for two-byte sequences, 4 for
  // three-byte, 3 for four-byte.
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // A short or broken sequence leaves i at the offending byte, so the next call decodes it
    // afresh.
    if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
  }
  return c;
}

}  // namespace

// byte is uint8_t, so the index always lies within the 256 glyphs.
char32_t cp437_to_unicode(uint8_t byte) { return glyphs[byte]; }

std::string cp437_to_utf8(uint8_t byte) {
  std::string out;
  append_utf8(out, glyphs[byte]);
  return out;
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  // One output byte per input byte is a lower bound, since glyphs at or above U+0080 take two or
  // three.
  out.reserve(bytes.size());
  for (char b : bytes) append_utf8(out, glyphs[static_cast<uint8_t>(b)]);
  return out;
}

int unicode_to_cp437(char32_t code) {
  // Printable ASCII shows itself, so the table search is skipped for it.
  if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
  // Every glyph but 0's blank, sorted by code; a code shown by two bytes
  // keeps the lower byte.
  struct Entry {
    char32_t code;
    uint8_t byte;
  };
  // Built once, on the first call. Filled in byte order and stable-sorted, so equal codes stay in
  // ascending byte order and lower_bound lands on the lowest byte.
  static const std::array<Entry, 255> by_code = [] {
    std::array<Entry, 255> table{};
    for (int i = 1; i < 256; ++i)
      table[static_cast<size_t>(i - 1)] = {glyphs[static_cast<size_t>(i)], static_cast<uint8_t>(i)};
    std::stable_sort(table.begin(), table.end(),
                     [](const Entry& a, const Entry& b) { return a.code < b.code; });
    return table;
  }();
  auto it = std::lower_bound(by_code.begin(), by_code.end(), code,
                             [](const Entry& e, char32_t c) { return e.code < c; });
  // -1 when no entry has exactly this code.
  return it != by_code.end() && it->code == code ? it->byte : -1;
}

std::string utf8_to_cp437(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = decode_utf8(text, i);
    // Code points below 0x20 pass through as their own byte, so text control characters such as CR
    // and LF stay controls. Characters with no byte (-1) become '?'.
    int b = c < 0x20 ? static_cast<int>(c) : unicode_to_cp437(c);
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

}  // namespace valtren
