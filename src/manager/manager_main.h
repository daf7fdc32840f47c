// The manager's spine: start-up, the main menu, the screens behind it and
// the configuration save when the sysop leaves.
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "manager/manager_state.h"
#include "manager/window_kit.h"
#include "platform/files.h"

namespace valtren {

class ChangeLog;

// How the run ended: the exit status, any text for standard output and
// the system's reasons for standard error, which the caller prints once the
// terminal is released.
struct ManagerResult {
  int status = 0;
  std::string output;
  std::string errors;
};

// Runs start-up, the menu loop and the save. VALTREN.CFG and the sharing
// probe's TEST.$$$ live in `work_dir` (the working directory for valmgr).
// What the users screen writes and the save go to `log` (null: no log).
ManagerResult manager_main(WindowKit& kit, const std::filesystem::path& work_dir = ".",
                           ChangeLog* log = nullptr);

// Start-up step 3: VALTREN.CFG read into a record (a short file leaves the
// rest zero), or the default record when the file does not open.
ConfigRecord load_manager_config(const std::filesystem::path& file);
// The save: the whole record replaces the file atomically. On failure the
// old file is left whole and the error names the file, the step and the
// reason.
FileStatus save_manager_config(const std::filesystem::path& file, const ConfigRecord& config);

// The main menu's item texts, in order; "&" marks the hot-key letter.
inline constexpr std::array<std::string_view, 4> main_menu_items = {
    "   &F)iles/Paths          ",
    "   &U)sers                ",
    "   &S)ecurity Information  ",
    "   &E)xit                 ",
};

}  // namespace valtren
