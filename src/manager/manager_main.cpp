// The manager's spine: sharing probe, configuration load, the main window
// and menu, the screens behind it, and the save when the sysop leaves.
#include "manager/manager_main.h"

#include "manager/change_log.h"
#include "manager/error_window.h"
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

}  // namespace

ConfigRecord load_manager_config(const std::filesystem::path& file) {
  // One record's worth: a device or an endless file in its place must not
  // keep the manager reading.
  auto bytes = read_bytes_at(file, 0, ConfigRecord::size);
  if (!bytes) return default_config_record();
  return load_config_record(*bytes);
}

FileStatus save_manager_config(const std::filesystem::path& file, const ConfigRecord& config) {
  const ConfigBytes bytes = store_config_record(config);
  return replace_file(file, bytes);
}

ManagerResult manager_main(WindowKit& kit, const std::filesystem::path& work_dir,
                           ChangeLog* log) {
  ManagerResult result;
  ManagerState state(kit);
  state.change_log = log;
  state.shared_open_ok = probe_shared_open(work_dir);
  state.search_name.fill('\0');
  const std::filesystem::path cfg = config_path(work_dir);
  remove_replace_leftovers(cfg);
  state.config = load_manager_config(cfg);
  // What the log's save line compares with.
  const ConfigRecord loaded = state.config;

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
      if (status.failed)
        show_error_window(kit, status.message, "Press any key to return to the menu");
    } else if (choice == 3) {
      edit_security_limits(state);
    }
  }

  const FileStatus saved = save_manager_config(cfg, state.config);
  if (!saved) {
    result.output = "Cannot Write VALTREN.CFG";
    // The message has no line end of its own; the reason starts on a line
    // of its own where both reach the same terminal.
    result.errors = "\nvalmgr: " + saved.error->text + "\n";
    result.status = 1;
  }
  if (log)
    if (auto problem = log->config_saved(loaded, state.config, saved))
      state.log_problem += *problem + "\n";
  result.errors += state.log_problem;
  kit.close_window(menu_window);
  kit.close_window(main_window);
  kit.shutdown();
  return result;
}

}  // namespace valtren
