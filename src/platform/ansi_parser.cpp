// ANSI.SYS parsing: ESC [ parameters final-byte, one byte at a time. What a
// sequence does to the screen is the screen's business.
#include "platform/ansi_parser.h"

namespace valtren {
namespace {

constexpr uint8_t esc = 0x1B;

bool is_control(uint8_t b) {
  return b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D;
}

AnsiAction ground(AnsiState& s, uint8_t b) {
  if (b == esc) {
    s.phase = AnsiState::Phase::escape;
    return {};
  }
  return {.kind = is_control(b) ? AnsiAction::Kind::control : AnsiAction::Kind::print, .byte = b};
}

AnsiAction escape(AnsiState& s, uint8_t b) {
  if (b == '[') {
    s.phase = AnsiState::Phase::csi;
    s.count = 0;
    s.params.fill(0);
    return {};
  }
  // Not a sequence: ANSI.SYS shows the ESC and then the byte as usual.
  s.phase = AnsiState::Phase::ground;
  return {.kind = AnsiAction::Kind::print, .byte = esc, .refeed = true};
}

AnsiAction csi(AnsiState& s, uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (s.count == 0) s.count = 1;
    uint16_t& p = s.params[s.count - 1];
    p = static_cast<uint16_t>(p * 10 + (b - '0') > 9999 ? 9999 : p * 10 + (b - '0'));
    return {};
  }
  if (b == ';') {
    if (s.count == 0) s.count = 1;  // ";5H" has an empty first parameter
    if (s.count < AnsiState::max_params) ++s.count;
    return {};
  }
  if (b >= 0x20 && b <= 0x3F) return {};  // '?', '=', blanks: private marks, ignored
  s.phase = AnsiState::Phase::ground;
  if (b >= 0x40 && b <= 0x7E) {
    AnsiAction a{.kind = AnsiAction::Kind::csi, .byte = b, .count = s.count, .params = s.params};
    return a;
  }
  // A control byte or anything else breaks the sequence off; it then
  // counts as an ordinary byte.
  return {.kind = AnsiAction::Kind::none, .byte = b, .refeed = true};
}

using Step = AnsiAction (*)(AnsiState&, uint8_t);
// Indexed by AnsiState::Phase.
constexpr Step steps[] = {ground, escape, csi};

}  // namespace

AnsiAction ansi_step(AnsiState& state, uint8_t byte) {
  return steps[static_cast<int>(state.phase)](state, byte);
}

}  // namespace valtren
