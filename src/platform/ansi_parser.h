// The ANSI.SYS escape-sequence parser: one byte in, one action out. Its
// whole state is a plain value so a screen can keep it and put it back.
#pragma once
#include <array>
#include <cstdint>

namespace valtren {

struct AnsiState {
  enum class Phase : uint8_t { ground, escape, csi };
  static constexpr int max_params = 16;

  Phase phase = Phase::ground;
  uint8_t count = 0;  // parameters started so far
  std::array<uint16_t, max_params> params{};
  // Where ESC[s kept the cursor (screen coordinates); ANSI.SYS holds this
  // with the driver, not with the screen.
  uint8_t saved_row = 0, saved_col = 0;

  bool idle() const { return phase == Phase::ground; }
  bool operator==(const AnsiState&) const = default;
};

struct AnsiAction {
  enum class Kind : uint8_t {
    none,     // byte taken into a sequence in progress
    print,    // show `byte` as a glyph
    control,  // BEL, BS, TAB, LF, FF or CR in `byte`
    csi,      // a complete ESC [ ... `byte` sequence; see params/count
  };
  Kind kind = Kind::none;
  uint8_t byte = 0;
  // The byte after a lone ESC is not part of a sequence: after the ESC
  // glyph is shown it must go through the parser again.
  bool refeed = false;
  uint8_t count = 0;
  std::array<uint16_t, AnsiState::max_params> params{};

  // Parameter i, or `fallback` when absent or 0.
  int param(int i, int fallback) const {
    return i < count && params[i] != 0 ? params[i] : fallback;
  }
};

AnsiAction ansi_step(AnsiState& state, uint8_t byte);

}  // namespace valtren
