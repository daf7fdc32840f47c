// valtren: the bank door. Takes the host's two arguments and the options
// of the Linux build, builds the platform objects and runs one call.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/door_call.h"
#include "door/door_main.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/end_signals.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace {

constexpr const char* usage =
    "usage: valtren HOSTDIR YES|NO [--stdio | --socket FD [--telnet] |\n"
    "                               --listen HOST:PORT | --device PATH]\n"
    "                              [--console tty|none] [--drive X=DIR]\n"
    "                              [--stall-minutes N]\n"
    "\n"
    "HOSTDIR is the directory of PCBOARD.SYS and USERS.SYS; YES or NO is the\n"
    "host's local-screen switch. Without a link option the caller is on the\n"
    "serial port PCBOARD.SYS names (none when the call is local). The working\n"
    "directory holds VALTREN.CFG, VALTEXT and the display files.\n"
    "--stall-minutes N (1 to 1440, default 2): a call whose output to the caller\n"
    "stands still that long ends as a lost carrier.\n"
    "Drive letters of DOS paths: --drive X=DIR or VALTREN_DRIVES=\"C=/srv/c;D=/mnt/d\".\n";

struct Options {
  std::vector<std::string> positional;
  valtren::LinkOptions link;
  valtren::ConsoleChoice console = valtren::ConsoleChoice::automatic;
};

bool parse_fd(const std::string& text, int& fd) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
    return false;
  fd = std::stoi(text);
  return true;
}

// Returns an exit status when the program is done (help, version, error).
std::optional<int> parse_options(std::vector<std::string>& args, Options& options) {
  bool link_chosen = false;
  auto choose = [&](valtren::LinkOptions::Mode mode) {
    if (link_chosen) return false;
    link_chosen = true;
    options.link.mode = mode;
    return true;
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("valtren %s\n", VALTREN_VERSION);
      return 0;
    } else if (a == "--stdio") {
      if (!choose(valtren::LinkOptions::Mode::stdio)) goto twice;
    } else if (a == "--socket") {
      if (!choose(valtren::LinkOptions::Mode::socket)) goto twice;
      if (!value(v) || !parse_fd(v, options.link.socket_fd)) {
        std::fputs("valtren: --socket needs a descriptor number\n", stderr);
        return 2;
      }
    } else if (a == "--telnet") {
      options.link.telnet = true;
    } else if (a == "--listen") {
      if (!choose(valtren::LinkOptions::Mode::listen)) goto twice;
      if (!value(options.link.listen)) {
        std::fputs("valtren: --listen needs HOST:PORT\n", stderr);
        return 2;
      }
    } else if (a == "--device") {
      if (!choose(valtren::LinkOptions::Mode::serial)) goto twice;
      if (!value(options.link.device)) {
        std::fputs("valtren: --device needs a path\n", stderr);
        return 2;
      }
    } else if (a == "--stall-minutes") {
      if (!value(v) || v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(v) < 1 || std::stoi(v) > 1440) {
        std::fputs("valtren: --stall-minutes takes a number of minutes from 1 to 1440\n", stderr);
        return 2;
      }
      options.link.stall_minutes = std::stoi(v);
    } else if (a == "--console") {
      std::optional<valtren::ConsoleChoice> choice;
      if (value(v)) choice = valtren::parse_console_choice(v);
      if (!choice) {
        std::fputs("valtren: --console takes tty or none\n", stderr);
        return 2;
      }
      options.console = *choice;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "valtren: unknown option %s\n%s", a.c_str(), usage);
      return 2;
    } else {
      options.positional.push_back(a);
    }
    continue;
  twice:
    std::fputs("valtren: give only one of --stdio, --socket, --listen, --device\n", stderr);
    return 2;
  }
  if (options.link.telnet && options.link.mode != valtren::LinkOptions::Mode::socket &&
      options.link.mode != valtren::LinkOptions::Mode::listen) {
    std::fputs("valtren: --telnet goes with --socket\n", stderr);
    return 2;
  }
  return std::nullopt;
}

// What a terminal smaller than the door's screen leaves out, or nothing.
std::string small_terminal_notice(int columns, int rows) {
  const int want_rows = valtren::CellScreen::rows, want_columns = valtren::CellScreen::cols;
  if (rows >= want_rows && columns >= want_columns) return {};
  std::string missing;
  const int lost_rows = want_rows - rows;
  if (lost_rows == 1)
    missing = "its last row (the second status row) is not shown";
  else if (lost_rows > 1)
    missing = "its last " + std::to_string(lost_rows) + " rows (the status lines among them) are not shown";
  if (columns < want_columns) {
    if (!missing.empty()) missing += ", and ";
    missing += "its last " + std::to_string(want_columns - columns) + " columns are not shown";
  }
  return "The terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         ", smaller than the door's " + std::to_string(want_columns) + "x" +
         std::to_string(want_rows) + " screen: " + missing + ".\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (auto drives = valtren::setup_drive_map(args); !drives) {
    std::fprintf(stderr, "valtren: %s\n", drives.error->text.c_str());
    return 2;
  }
  Options options;
  if (auto done = parse_options(args, options)) return *done;

  // A caller that goes away must show up as a lost carrier, not a signal.
  signal(SIGPIPE, SIG_IGN);
  // SIGTERM, SIGINT and SIGHUP end the call in order at its next wait; set
  // before the terminal starts, so curses leaves them to us.
  valtren::catch_end_signals();

  int caller_fd = -1;
  if (options.link.mode == valtren::LinkOptions::Mode::stdio) caller_fd = STDIN_FILENO;
  if (options.link.mode == valtren::LinkOptions::Mode::socket) caller_fd = options.link.socket_fd;
  if (options.console == valtren::ConsoleChoice::tty &&
      options.link.mode == valtren::LinkOptions::Mode::stdio) {
    std::fputs("valtren: --console tty cannot share standard input with --stdio\n", stderr);
    return 2;
  }
  std::string why;
  std::unique_ptr<valtren::Terminal> terminal =
      valtren::Terminal::open(options.console, &why, caller_fd);
  if (!terminal && options.console == valtren::ConsoleChoice::tty) {
    std::fprintf(stderr, "valtren: no console: %s\n", why.c_str());
    return 2;
  }
  valtren::ScriptedKeyboard no_keys;
  valtren::LocalKeyboard& keyboard =
      terminal ? static_cast<valtren::LocalKeyboard&>(*terminal) : no_keys;
  valtren::CellScreen screen;
  valtren::WallClock clock;

  int status;
  std::vector<std::string> notices;
  {
    valtren::SystemLinkOpener opener(options.link);
    valtren::DoorCall call(screen, keyboard, clock,
                           {.terminal = terminal.get(), .link_opener = &opener});
    call.io.stall_minutes = options.link.stall_minutes;
    // Said where the call's line opens: a local call ends there, a remote
    // one goes on without the console.
    if (!terminal) {
      call.io.console_missing = why;
      call.io.console_unusable = valtren::Terminal::present(options.console, caller_fd);
    }
    // The terminal shows this on its last row for a while; the sysop gets
    // it again on standard error when the terminal is given back.
    if (terminal) {
      std::string small = small_terminal_notice(terminal->columns(), terminal->rows());
      if (!small.empty()) call.io.sysop_notices.push_back(small);
    }
    status = valtren::run_door(call, options.positional);
    notices = std::move(call.io.sysop_notices);
  }
  terminal.reset();
  // The sysop's messages outlive the console: repeat them where they stay.
  for (const std::string& text : notices) std::fputs(text.c_str(), stderr);
  if (!notices.empty() && notices.back().back() != '\n' && notices.back().back() != '\r')
    std::fputc('\n', stderr);
  return status;
}
