// The caller's character set as a pure filter: the board's CP437 bytes go
// out as UTF-8 with escape sequences untouched, and what a UTF-8 terminal
// types comes back as CP437. It owns no descriptor.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace valtren {

enum class Charset : uint8_t { cp437, utf8 };

// "cp437" or "utf8" (any case, "utf-8" too); nullopt for anything else.
std::optional<Charset> parse_charset(std::string_view text);

class CharsetFilter {
public:
  // Appends `in`, CP437 bytes for the caller's screen, to `out` as UTF-8:
  // printable text and the glyphs of the lesser control bytes become their
  // characters; escape sequences and the controls a terminal acts on (NUL,
  // BEL, BS, TAB, LF, FF, CR, SUB, ESC) and DEL pass as they are. A sequence
  // cut between calls is finished by the next call.
  void encode(std::span<const uint8_t> in, std::string& out);
  // Appends the CP437 form of what a UTF-8 terminal sent to `out`. ASCII
  // passes as it is; a character with no CP437 form, one that would stand
  // for a control byte, and malformed UTF-8 each become '?'. A character
  // cut between reads waits for the rest.
  void decode(std::span<const uint8_t> in, std::string& out);
  // The character being decoded, if any, is thrown away when it completes
  // (or is cut): for a purge of the caller's keys that fell inside one.
  void forget_character() { forget_ = continuations_ > 0; }

private:
  enum class Escape : uint8_t { none, esc, csi, intermediate };
  void decoded(std::string& out);

  Escape escape_ = Escape::none;
  char32_t code_ = 0;     // the character being decoded so far
  char32_t least_ = 0;    // the lowest code its length may carry
  int continuations_ = 0; // bytes it still needs
  bool forget_ = false;   // the character being decoded gives no key
};

}  // namespace valtren
