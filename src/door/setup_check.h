// valtren --check: everything a call would read, read through the door's
// own readers without a caller, a console or a single write.
#pragma once
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/setup_report.h"

namespace valtren {

// The set-up of a call: the host files in `host_dir_argument` (the door's
// first argument), VALTREN.CFG, VALTEXT and the display files in `work_dir`
// (the working directory when empty), DOS paths through the process's drive
// map. Opens no line and no console, creates and writes nothing.
SetupReport check_door_setup(const std::string& host_dir_argument, const std::string& work_dir = {});

// The report as valtren --check prints it.
std::string door_setup_text(const SetupReport& report);

// What the command line asks of --check: the host directory, or why the
// line is refused (--check goes with nothing but --drive).
struct SetupCheckAsked {
  std::string host_dir;
  std::string refusal;
};
// Nothing when the line does not ask for --check.
std::optional<SetupCheckAsked> setup_check_asked(const CommandLine& line);

// The check of `host_dir` from the working directory, printed on standard
// output; the exit status: 0 when a call would work, 1 otherwise (also when
// the report cannot be written).
int run_door_setup_check(const std::string& host_dir);

}  // namespace valtren
