// The screen conventions every manager screen shares.
#include "manager/manager_state.h"

namespace valtren {

void install_field_keys(WindowKit& kit) {
  // Hands the kit its own copy of the shared field_keys list, so every screen's field edits end on
  // the same keys.
  kit.set_field_keys(std::vector<uint16_t>(field_keys.begin(), field_keys.end()));
}

// Stops at the first NUL or at `width` characters and pads with blanks up to `width`, so a shorter
// new value fully covers an older, longer one; a width of zero or less draws nothing.
void show_field(WindowKit& kit, int window, int width, std::string_view text, int col, int row) {
  if (width <= 0) return;
  std::string shown;
  for (char c : text) {
    if (c == '\0' || static_cast<int>(shown.size()) == width) break;
    shown.push_back(c);
  }
  shown.resize(width, ' ');
  kit.put_string(window, col, row, shown);
}

void error_beep(WindowKit& kit) { kit.beep(50, 2510); }

}  // namespace valtren
