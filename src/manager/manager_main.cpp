// The manager's spine: sharing probe, configuration load, the main window
// and menu, the screens behind it, and the save when the sysop leaves.
#include "manager/manager_main.h"

#include <algorithm>
#include <vector>

#include "manager/limits_screen.h"
#include "manager/paths_screen.h"
#include "manager/popup_menu.h"
#include "manager/users_screen.h"
#include "platform/files.h"

namespace valtren {

namespace {

constexpr int main_window = 1;
constexpr int menu_window = 2;
constexpr int exit_item = 4;

std::filesystem::path config_path(const std::filesystem::path& work_dir) {
  auto found = resolve_in_dir(work_dir.string(), "VALTREN.CFG");
  return found ? *found : work_dir / "VALTREN.CFG";
}

MenuSpec main_menu_spec() {
  MenuSpec spec;
  spec.items.assign(main_menu_items.begin(), main_menu_items.end());
  spec.window = WindowSpec{25, 10, 54, 15, 0x0E, 0x0E, frame_style::double_lines, false,
                           OpenEffect::roll_down};
  spec.bar_attr = 0x3F;
  spec.hot_attr = 0x04;
  spec.start_item = exit_item;
  return spec;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// A screen that could not go on: its message in a window until a key, then
// back to the menu with everything typed so far still in `config`.
void show_screen_failure(WindowKit& kit, const std::string& message) {
  constexpr int width = 64;
  std::vector<std::string> lines = split_lines(message);
  constexpr int max_lines = 14;
  if (lines.size() > max_lines) lines.resize(max_lines);
  const int inner_rows = static_cast<int>(lines.size()) + 3;
  const int top = (25 - (inner_rows + 2)) / 2;
  const int left = (80 - width) / 2;
  const int win = kit.first_free_handle();
  if (win < 0) return;
  kit.set_animation_delay(1);
  kit.define_window(win, WindowSpec{left, top, left + width - 1, top + inner_rows + 1, 0x4F, 0x4F,
                                    frame_style::double_lines, true, OpenEffect::explode});
  kit.set_title(win, " Error ", TitlePlace::centre, TitleBrackets::double_bars, 0x4E);
  kit.set_shadow_color(7);
  kit.open_window(win);
  kit.set_text_color(win, 0x4F);
  for (std::size_t i = 0; i < lines.size(); ++i)
    kit.put_string(win, 2, static_cast<int>(i) + 1, lines[i]);
  kit.set_text_color(win, 0x4E);
  kit.put_string(win, 2, inner_rows - 1, "Press any key to return to the menu");
  kit.hide_cursor();
  kit.read_key();
  kit.close_window(win);
  kit.hide_cursor();
}

}  // namespace

ConfigRecord load_manager_config(const std::filesystem::path& file) {
  auto bytes = read_file_bytes(file);
  if (!bytes) return default_config_record();
  return load_config_record(*bytes);
}

bool save_manager_config(const std::filesystem::path& file, const ConfigRecord& config) {
  const ConfigBytes bytes = store_config_record(config);
  return replace_file(file, bytes).ok();
}

ManagerResult manager_main(WindowKit& kit, const std::filesystem::path& work_dir) {
  ManagerResult result;
  ManagerState state(kit);
  state.shared_open_ok = probe_shared_open(work_dir);
  state.search_name.fill('\0');
  const std::filesystem::path cfg = config_path(work_dir);
  state.config = load_manager_config(cfg);

  kit.init();
  kit.hide_cursor();
  kit.define_window(main_window, WindowSpec{0, 0, 79, 24, 0x1F, 0x1F, frame_style::double_lines,
                                            false, OpenEffect::instant});
  kit.set_title(main_window, " PCB-Valtren System Manager ", TitlePlace::centre,
                TitleBrackets::double_bars, 0x1E);
  kit.open_window(main_window);
  kit.set_text_color(main_window, 0x1F);

  const MenuSpec menu = main_menu_spec();
  for (;;) {
    if (kit.video_segment() == WindowKit::mono_segment) {
      kit.set_mono_mapping(true);
      kit.show_cursor();
    } else {
      kit.hide_cursor();
    }
    const int choice = popup_menu(kit, menu_window, menu);
    if (choice == exit_item) break;
    if (choice == 1) {
      edit_file_paths(state);
    } else if (choice == 2) {
      const ScreenStatus status = browse_users(state);
      if (status.failed) show_screen_failure(kit, status.message);
    } else if (choice == 3) {
      edit_security_limits(state);
    }
  }

  if (!save_manager_config(cfg, state.config)) {
    result.output = "Cannot Write VALTREN.CFG";
    result.status = 1;
  }
  kit.close_window(menu_window);
  kit.close_window(main_window);
  kit.shutdown();
  return result;
}

}  // namespace valtren
