// Terminal key sequences (xterm, tmux, the Linux console, rxvt) to BIOS key
// words. ESC alone is the Esc key only once its timeout has run out.
#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/cp437.h"

namespace valtren {
namespace {

constexpr char esc = 0x1B;

// US keyboard scan codes of the printable ASCII characters.
constexpr std::array<uint8_t, 128> make_scan_table() {
  std::array<uint8_t, 128> t{};
  struct Row {
    const char* keys;
    uint8_t first;
  };
  constexpr Row rows[] = {
      {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10},
      {"QWERTYUIOP{}", 0x10}, {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},
  };
  for (const Row& r : rows)
    for (int i = 0; r.keys[i]; ++i) t[static_cast<uint8_t>(r.keys[i])] = static_cast<uint8_t>(r.first + i);
  t[' '] = 0x39;
  return t;
}
constexpr auto scan_of = make_scan_table();

// Scan codes of one key plain, shifted, with Ctrl and with Alt.
struct KeyRow {
  uint8_t plain, shift, ctrl, alt;
};
enum Named { up, down, right, left, home, end, ins, del, pgup, pgdn };
constexpr KeyRow named_keys[] = {
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3}, {0x49, 0x49, 0x84, 0x99},
    {0x51, 0x51, 0x76, 0xA1},
};
KeyRow function_key(int n) {  // n = 1..12
  if (n <= 10)
    return {static_cast<uint8_t>(0x3A + n), static_cast<uint8_t>(0x53 + n),
            static_cast<uint8_t>(0x5D + n), static_cast<uint8_t>(0x67 + n)};
  return n == 11 ? KeyRow{0x85, 0x87, 0x89, 0x8B} : KeyRow{0x86, 0x88, 0x8A, 0x8C};
}

// xterm modifier bits: the parameter minus 1.
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

uint16_t word(KeyRow k, int mods) {
  uint8_t scan = (mods & mod_alt) ? k.alt : (mods & mod_ctrl) ? k.ctrl : (mods & mod_shift) ? k.shift : k.plain;
  return static_cast<uint16_t>(scan << 8);
}

uint16_t plain_key(uint8_t b) {
  switch (b) {
    case 0x0D: return 0x1C0D;
    case 0x0A: return 0x1C0A;
    case 0x09: return 0x0F09;
    case 0x08:
    case 0x7F: return 0x0E08;
    case 0x00: return 0x0300;
  }
  if (b <= 0x1A) return static_cast<uint16_t>(scan_of['a' + b - 1] << 8 | b);  // Ctrl-letter
  if (b < 0x20) return b;  // Ctrl-\ ] ^ _: the character alone is what matters
  return static_cast<uint16_t>(scan_of[b] << 8 | b);
}

// ESC followed by one character: the character with Alt.
uint16_t alt_key(uint8_t b) {
  if (b >= '1' && b <= '9') return static_cast<uint16_t>((0x78 + b - '1') << 8);
  if (b == '0') return 0x8100;
  if (b == '-') return 0x8200;
  if (b == '=') return 0x8300;
  if (b == 0x0D) return 0x1C00;
  if (b == 0x7F || b == 0x08) return 0x0E00;
  if (b < 0x80 && scan_of[b]) return static_cast<uint16_t>(scan_of[b] << 8);
  return 0;
}

// Result of matching the bytes at the start of a sequence.
struct Match {
  enum { whole, partial, none } kind;
  size_t length = 0;
  uint16_t key = 0;  // 0 for a whole sequence that is no key we know
};

uint16_t csi_key(char final, int p0, int mods) {
  switch (final) {
    case 'A': return word(named_keys[up], mods);
    case 'B': return word(named_keys[down], mods);
    case 'C': return word(named_keys[right], mods);
    case 'D': return word(named_keys[left], mods);
    case 'H': return word(named_keys[home], mods);
    case 'F': return word(named_keys[end], mods);
    case 'Z': return 0x0F00;  // Shift-Tab
    case 'P': case 'Q': case 'R': case 'S': return word(function_key(final - 'P' + 1), mods);
    case '~': break;
    default: return 0;
  }
  switch (p0) {
    case 1: case 7: return word(named_keys[home], mods);
    case 2: return word(named_keys[ins], mods);
    case 3: return word(named_keys[del], mods);
    case 4: case 8: return word(named_keys[end], mods);
    case 5: return word(named_keys[pgup], mods);
    case 6: return word(named_keys[pgdn], mods);
  }
  if (p0 >= 11 && p0 <= 15) return word(function_key(p0 - 10), mods);
  if (p0 >= 17 && p0 <= 21) return word(function_key(p0 - 11), mods);
  if (p0 == 23 || p0 == 24) return word(function_key(p0 - 12), mods);
  return 0;
}

// A sequence beginning with ESC [ or ESC O at `s`, with `mods` already known.
Match match_sequence(std::string_view s, int mods) {
  if (s.size() < 3) return {Match::partial};
  if (s[1] == 'O') {
    char f = s[2];
    if (f == 'M') return {Match::whole, 3, plain_key(0x0D)};
    return {Match::whole, 3, csi_key(f, 1, mods)};
  }
  if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (s.size() < 4) return {Match::partial};
    char f = s[3];
    uint16_t key = f >= 'A' && f <= 'E' ? word(function_key(f - 'A' + 1), mods) : 0;
    return {Match::whole, 4, key};
  }
  // No key has a parameter above two digits; a longer one is held at
  // 9999 (no key) so that it can never wrap round into a key's number.
  constexpr int max_param = 9999;
  int params[2] = {0, 0};
  int n = 0;
  for (size_t i = 2; i < s.size() && i < 32; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= '0' && c <= '9') {
      if (n < 2) params[n] = std::min(params[n] * 10 + (c - '0'), max_param);
    } else if (c == ';') {
      ++n;
    } else if (c >= 0x40 && c <= 0x7E) {
      int m = params[1] > 1 ? params[1] - 1 : 0;
      return {Match::whole, i + 1, csi_key(static_cast<char>(c), params[0], mods | m)};
    } else if (c < 0x20 || c > 0x7E) {
      return {Match::none};
    }
  }
  return s.size() < 32 ? Match{Match::partial} : Match{Match::none};
}

Match match_escape(std::string_view s) {
  if (s.size() < 2) return {Match::partial};
  char b = s[1];
  if (b == '[' || b == 'O') return match_sequence(s, 0);
  if (b == esc) {  // some terminals send Alt-key as ESC + the key's sequence
    if (s.size() < 3) return {Match::partial};
    if (s[2] == '[' || s[2] == 'O') {
      Match inner = match_sequence(s.substr(1), mod_alt);
      if (inner.kind == Match::whole) ++inner.length;
      return inner;
    }
    return {Match::whole, 1, 0x011B};
  }
  uint16_t key = alt_key(static_cast<uint8_t>(b));
  if (key) return {Match::whole, 2, key};
  return {Match::whole, 1, 0x011B};
}

// Length of the UTF-8 character led by `b` (1 for anything malformed).
size_t utf8_length(uint8_t b) { return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1; }

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  if (pending_.empty()) first_byte_at_ = now;
  last_feed_at_ = now;
  pending_.append(bytes);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return first_byte_at_ + esc_timeout_;
}

std::optional<uint16_t> KeyDecoder::next(Clock::time_point now) {
  while (!pending_.empty()) {
    bool timed_out = now >= first_byte_at_ + esc_timeout_;
    auto b = static_cast<uint8_t>(pending_[0]);
    size_t used = 1;
    uint16_t key = 0;
    if (b == esc) {
      Match m = match_escape(pending_);
      if (m.kind == Match::partial && !timed_out) return std::nullopt;
      if (m.kind == Match::whole) {
        used = m.length;
        key = m.key;
      } else if (m.kind == Match::partial && pending_.size() == 2 &&
                 alt_key(static_cast<uint8_t>(pending_[1]))) {
        used = 2;  // ESC [ or ESC O that went no further: Alt-[ or Alt-O
        key = alt_key(static_cast<uint8_t>(pending_[1]));
      } else {
        key = 0x011B;
      }
    } else if (b < 0x80) {
      key = plain_key(b);
    } else {
      size_t len = utf8_length(b);
      if (pending_.size() < len && !timed_out) return std::nullopt;
      used = std::min(len, pending_.size());
      std::string one = utf8_to_cp437(pending_.substr(0, used));
      // A character with no CP437 glyph (made '?') cannot be typed on a PC.
      if (one.size() == 1 && one[0] != '?') key = static_cast<uint8_t>(one[0]);
    }
    pending_.erase(0, used);
    if (!pending_.empty()) first_byte_at_ = last_feed_at_;
    if (key) return key;
  }
  return std::nullopt;
}

}  // namespace valtren
