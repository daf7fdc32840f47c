// valmgr: the sysop's full-screen manager for VALTREN.CFG and the bank
// records in USERS.INF. Runs in the working directory on the sysop's terminal.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "manager/manager_main.h"
#include "manager/setup_check.h"
#include "manager/change_log.h"
#include "platform/append_log.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/end_signals.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace {

constexpr const char* usage =
    "Usage: valmgr [--drive X=DIR]... [--log PATH|-|none] [--check]\n"
    "The sysop's manager for VALTREN.CFG (in the working directory) and the\n"
    "bank records in the host's USERS.INF.\n"
    "  --drive X=DIR      make the DOS drive X: stand for DIR (may be repeated;\n"
    "                     VALTREN_DRIVES=\"C=/srv/bbs/c;D=/mnt/d\" does the same)\n"
    "  --log PATH|-|none  the transaction log the records written and the saves\n"
    "                     go to: VALTREN.LOG in the working directory by default\n"
    "                     (beside VALTREN.CFG, where the door writes its own),\n"
    "                     PATH, - for standard error, or none; a PATH that cannot\n"
    "                     be opened stops valmgr before it starts\n"
    "  --check            check the set-up without the full screen: VALTREN.CFG,\n"
    "                     PCBOARD.DAT, the user file, USERS.INF, the name index;\n"
    "                     write nothing, print what was found and each problem\n"
    "                     with its fix; status 0 when the manager would work\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n";

constexpr valtren::OptionSpec options_taken[] = {
    {"--log", "a path, - or none"},
    {"--check"},
};

const valtren::CommandLineSpec command_line{.program = "valmgr",
                                            .usage = usage,
                                            .options = options_taken,
                                            .others = valtren::OtherArguments::refused,
                                            .drives = true};

}  // namespace

int main(int argc, char** argv) {
  const valtren::CommandLine line = valtren::read_command_line(command_line, argc, argv);
  if (auto done = valtren::answer_command_line(command_line, line)) return *done;
  valtren::set_drive_map(line.drives);
  // The check writes nothing, not even the log.
  for (const valtren::GivenOption& given : line.options)
    if (given.name == "--check") return valtren::run_manager_setup_check();
  using namespace valtren;

  LogChoice log_choice;
  for (const GivenOption& given : line.options) {
    if (given.name != "--log") continue;
    auto choice = parse_log_choice(given.value);
    if (!choice) return refuse_command_line(command_line, bad_value(given));
    log_choice = *choice;
  }
  // As in the door: a log the sysop named must open, the default need not.
  std::string log_problem;
  AppendLog log;
  if (auto opened = open_log(log_choice, ".")) {
    log = std::move(*opened);
  } else if (log_choice.kind == LogChoice::Kind::file) {
    return refuse_command_line(command_line, "--log: " + opened.error().text);
  } else {
    log_problem = "valmgr: no transaction log: " + opened.error().text + "\n";
  }
  WallClock clock;
  ChangeLog change_log(log.enabled() ? &log : nullptr, clock);

  // SIGTERM, SIGINT and SIGHUP end the manager at its next key wait,
  // without the save; set before the terminal starts, so curses leaves
  // them to us.
  catch_end_signals();
  std::string why;
  std::unique_ptr<Terminal> terminal = Terminal::open(ConsoleChoice::tty, &why);
  if (!terminal) {
    std::cerr << "valmgr: cannot use the terminal" << (why.empty() ? "" : ": ") << why << "\n";
    return 1;
  }
  // Lines for standard error wait while the full screen is on it.
  if (isatty(STDERR_FILENO)) log.hold();
  CellScreen screen;
  ManagerResult result;
  int ended_by = 0;
  bool finished = false;  // the menu was left and the save made
  try {
    WindowKit kit(screen, *terminal, terminal.get());
    result = manager_main(kit, ".", &change_log);
    finished = true;
  } catch (const EndedBySignal& ended) {
    ended_by = ended.signal;
  }
  // One that came during the save let it finish; it still decides the status.
  if (const int sig = take_end_signal(); sig != 0 && ended_by == 0) ended_by = sig;
  terminal.reset();
  if (auto problem = log.release()) result.errors += "valmgr: " + *problem + "\n";
  std::fputs(result.output.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(result.errors.c_str(), stderr);
  std::fputs(log_problem.c_str(), stderr);
  if (ended_by != 0) {
    std::cerr << "valmgr: ended by " << end_signal_name(ended_by)
              << (finished ? "" : "; nothing was saved") << "\n";
    return 128 + ended_by;
  }
  return result.status;
}
