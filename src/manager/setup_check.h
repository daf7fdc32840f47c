// valmgr --check: the manager's side of the set-up (VALTREN.CFG, PCBOARD.DAT,
// the host's user file, USERS.INF, the name index) read through the
// manager's own readers, without the full screen and without a write.
#pragma once
#include <filesystem>
#include <string>

#include "platform/setup_report.h"

namespace valtren {

// VALTREN.CFG in `work_dir` and the host's files it leads to, DOS paths
// through the process's drive map. Creates and writes nothing.
SetupReport check_manager_setup(const std::filesystem::path& work_dir = ".");

// The report as valmgr --check prints it.
std::string manager_setup_text(const SetupReport& report);

// The check of the working directory, printed on standard output; the exit
// status: 0 when the manager would work, 1 otherwise (also when the report
// cannot be written).
int run_manager_setup_check();

}  // namespace valtren
