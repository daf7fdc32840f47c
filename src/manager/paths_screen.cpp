// The file paths screen: one field, the host directory, upper-cased and
// given its trailing backslash after every edit.
#include "manager/paths_screen.h"

#include <cctype>
#include <cstring>

#include "manager/cut_field.h"
#include "manager/field_cursor.h"

namespace valtren {
namespace {

constexpr int shown_width = 33;
constexpr int edit_width = 32;

// Upper-cases the edited path and makes it end in a backslash; the rest of
// the field's bytes stay as they were.
void tidy_path(std::array<char, ConfigRecord::dir_size>& dir) {
  std::size_t len = 0;
  while (len < dir.size() && dir[len] != '\0') {
    dir[len] = static_cast<char>(std::toupper(static_cast<unsigned char>(dir[len])));
    ++len;
  }
  if ((len == 0 || dir[len - 1] != '\\') && len + 1 < dir.size()) {
    dir[len] = '\\';
    dir[len + 1] = '\0';
  }
}

}  // namespace

void edit_file_paths(ManagerState& state) {
  WindowKit& kit = state.kit;
  kit.set_animation_delay(2);
  const int win = kit.first_free_handle();
  kit.define_window(win, WindowSpec{3, 2, 78, 7, 0x4F, 0x4F,
                                    frame_style::single_vertical_double_horizontal, true,
                                    OpenEffect::explode});
  kit.set_title(win, " File Name(s) and Path(s) ", TitlePlace::left, TitleBrackets::double_bars,
                0x4F);
  kit.set_shadow_color(7);
  kit.open_window(win);
  install_field_keys(kit);

  auto& dir = state.config.pcboard_dir;
  int field_no = 0;
  uint16_t key = 0;
  do {
    kit.set_text_color(win, 0x4E);
    kit.put_string(win, 1, 1, "Name/Loc of PCBoard subdirectory : ");
    show_field(kit, win, shown_width, std::string_view(dir.data(), dir.size()), 36, 1);
    kit.set_text_color(win, 0x1F);
    if (field_no == 0) {
      const auto before = dir;
      const std::string full(dir.data(), strnlen(dir.data(), dir.size()));
      kit.goto_xy(win, 36, 1);
      key = kit.edit_field(win, std::span<char>(dir.data(), dir.size()), edit_width);
      // A host path longer than the field shows cut short; passing through
      // the field keeps the whole path.
      if (cut_text_left_alone(full, edit_width, std::string_view(dir.data())))
        dir = before;
      else
        tidy_path(dir);
    }
    field_no = next_field_no(key, field_no, 1);
  } while (key != keys::esc);

  kit.close_window(win);
  kit.hide_cursor();
}

}  // namespace valtren
