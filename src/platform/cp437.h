// Code page 437 to Unicode and back, as the PC's screen font shows it
// (0x01-0x1F and 0x7F as their glyphs; 0x00 as a blank).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace valtren {

char32_t cp437_to_unicode(uint8_t byte);
// The byte's glyph as UTF-8.
std::string cp437_to_utf8(uint8_t byte);
std::string cp437_to_utf8(std::string_view bytes);
// The CP437 byte that shows `code`, or -1 when there is none.
int unicode_to_cp437(char32_t code);
// UTF-8 text (as written in source files) to CP437 bytes; characters
// without a CP437 glyph become '?'.
std::string utf8_to_cp437(std::string_view text);

}  // namespace valtren
