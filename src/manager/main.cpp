// valmgr: the sysop's full-screen manager for VALTREN.CFG and the bank
// records in USERS.INF. Runs in the working directory on the sysop's terminal.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "manager/manager_main.h"
#include "platform/cell_screen.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace {

constexpr const char* usage =
    "Usage: valmgr [--drive X=DIR]...\n"
    "The sysop's manager for VALTREN.CFG (in the working directory) and the\n"
    "bank records in the host's USERS.INF.\n"
    "  --drive X=DIR  make the DOS drive X: stand for DIR (may be repeated;\n"
    "                 VALTREN_DRIVES=\"C=/srv/bbs/c;D=/mnt/d\" does the same)\n"
    "  --help         show this text\n"
    "  --version      show the version\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace valtren;
  std::vector<std::string> args(argv, argv + argc);
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help") {
      std::cout << usage;
      return 0;
    }
    if (args[i] == "--version") {
      std::cout << "valmgr " << VALTREN_VERSION << "\n";
      return 0;
    }
  }
  if (FileStatus drives = setup_drive_map(args); !drives) {
    std::cerr << "valmgr: " << drives.error->text << "\n";
    return 2;
  }
  if (args.size() > 1) {
    std::cerr << "valmgr: unknown argument " << args[1] << "\n" << usage;
    return 2;
  }

  std::string why;
  std::unique_ptr<Terminal> terminal = Terminal::open(ConsoleChoice::tty, &why);
  if (!terminal) {
    std::cerr << "valmgr: cannot use the terminal" << (why.empty() ? "" : ": ") << why << "\n";
    return 1;
  }
  CellScreen screen;
  ManagerResult result;
  {
    WindowKit kit(screen, *terminal, terminal.get());
    result = manager_main(kit);
  }
  terminal.reset();
  std::fputs(result.output.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(result.errors.c_str(), stderr);
  return result.status;
}
