// valtren: the bank door. Takes the host's two arguments and the options
// of the Linux build, builds the platform objects and runs one call.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/door_call.h"
#include "door/door_main.h"
#include "door/setup_check.h"
#include "platform/append_log.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/end_signals.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace {

constexpr const char* usage =
    "Usage: valtren HOSTDIR YES|NO [--stdio [--telnet] | --socket FD [--telnet] |\n"
    "                               --listen HOST:PORT | --device PATH]\n"
    "                              [--console tty|none] [--drive X=DIR]...\n"
    "                              [--charset cp437|utf8] [--log PATH|-|none]\n"
    "                              [--stall-minutes N] [--idle-minutes N]\n"
    "       valtren --check HOSTDIR [--drive X=DIR]...\n"
    "The bank door the host runs for one caller. HOSTDIR is the directory of\n"
    "PCBOARD.SYS and USERS.SYS; YES or NO is the host's local-screen switch.\n"
    "The working directory holds VALTREN.CFG, VALTEXT and the display files.\n"
    "Without a link option the caller is on the serial port PCBOARD.SYS names\n"
    "(none when the call is local).\n"
    "  --stdio              the caller is on standard input and output\n"
    "  --socket FD          the caller is on the connected socket FD, 8-bit clean\n"
    "  --telnet             with --socket or --stdio: speak telnet on it (the\n"
    "                       TCP connection inetd, systemd or socat hand over)\n"
    "  --listen HOST:PORT   wait there for one telnet caller\n"
    "  --device PATH        the caller's serial port\n"
    "  --console tty|none   the sysop's screen on this terminal, or none (default:\n"
    "                       tty when the caller is not on this terminal)\n"
    "  --charset cp437|utf8 the caller's character set (default cp437; the\n"
    "                       environment's VALTREN_CHARSET when not given)\n"
    "  --drive X=DIR        make the DOS drive X: stand for DIR (may be repeated;\n"
    "                       VALTREN_DRIVES=\"C=/srv/bbs/c;D=/mnt/d\" does the same)\n"
    "  --log PATH|-|none    the transaction log: VALTREN.LOG in the working\n"
    "                       directory by default, PATH, - for standard error, or\n"
    "                       none; a PATH that cannot be opened refuses the call\n"
    "  --stall-minutes N    a call whose output to the caller stands still N\n"
    "                       minutes (1 to 1440, default 2) ends as a lost carrier\n"
    "  --idle-minutes N     a caller who types nothing at a prompt for N minutes\n"
    "                       (1 to 1440; 0 or none: no limit) is warned a minute\n"
    "                       before, then the call ends as a lost carrier\n"
    "  --check HOSTDIR      check the set-up without a call: read what a call\n"
    "                       reads, write nothing, print what was found and each\n"
    "                       problem with its fix; status 0 when a call would work\n"
    "  -h, --help           show this text\n"
    "  --version            show the version\n";

constexpr valtren::OptionSpec options_taken[] = {
    {"--stdio"},
    {"--socket", "a descriptor number"},
    {"--telnet"},
    {"--charset", "cp437 or utf8"},
    {"--listen", "HOST:PORT"},
    {"--device", "a path"},
    {"--console", "tty or none"},
    {"--stall-minutes", "a number of minutes from 1 to 1440"},
    {"--idle-minutes", "a number of minutes from 0 to 1440"},
    {"--check", "a host directory"},
    {"--log", "a path, - or none"},
};

const valtren::CommandLineSpec command_line{.program = "valtren",
                                            .usage = usage,
                                            .options = options_taken,
                                            .others = valtren::OtherArguments::words,
                                            .drives = true};

struct Options {
  std::vector<std::string> positional;
  valtren::LinkOptions link;
  valtren::ConsoleChoice console = valtren::ConsoleChoice::automatic;
  valtren::LogChoice log;
  int idle_minutes = 0;  // no idle guard
};

// A whole number from `low` to `high` written in digits only.
std::optional<int> number_in(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int n = std::stoi(text);
  if (n < low || n > high) return std::nullopt;
  return n;
}

// The door's options taken into `options`; why not, when they do not make
// one way to reach the caller.
std::optional<std::string> parse_options(const valtren::CommandLine& line, Options& options) {
  using Mode = valtren::LinkOptions::Mode;
  options.positional = line.words;
  // For hosts that cannot add options; --charset wins over it.
  if (const char* charset = std::getenv("VALTREN_CHARSET"); charset && *charset) {
    auto chosen = valtren::parse_charset(charset);
    if (!chosen)
      return "VALTREN_CHARSET must be cp437 or utf8, not \"" + std::string(charset) + "\"";
    options.link.charset = *chosen;
  }
  bool link_chosen = false;
  for (const valtren::GivenOption& given : line.options) {
    const std::string_view name = given.name;
    const bool link =
        name == "--stdio" || name == "--socket" || name == "--listen" || name == "--device";
    if (link && std::exchange(link_chosen, true))
      return "give only one of --stdio, --socket, --listen, --device";
    if (name == "--stdio") {
      options.link.mode = Mode::stdio;
    } else if (name == "--socket") {
      options.link.mode = Mode::socket;
      auto fd = number_in(given.value, 0, 999999999);
      if (!fd) return valtren::bad_value(given);
      options.link.socket_fd = *fd;
    } else if (name == "--telnet") {
      options.link.telnet = true;
    } else if (name == "--charset") {
      auto charset = valtren::parse_charset(given.value);
      if (!charset) return valtren::bad_value(given);
      options.link.charset = *charset;
    } else if (name == "--listen") {
      options.link.mode = Mode::listen;
      options.link.listen = given.value;
    } else if (name == "--device") {
      options.link.mode = Mode::serial;
      options.link.device = given.value;
    } else if (name == "--console") {
      auto choice = valtren::parse_console_choice(given.value);
      if (!choice) return valtren::bad_value(given);
      options.console = *choice;
    } else if (name == "--log") {
      auto choice = valtren::parse_log_choice(given.value);
      if (!choice) return valtren::bad_value(given);
      options.log = *choice;
    } else if (name == "--stall-minutes") {
      auto minutes = number_in(given.value, 1, 1440);
      if (!minutes) return valtren::bad_value(given);
      options.link.stall_minutes = *minutes;
    } else if (name == "--idle-minutes") {
      auto minutes = number_in(given.value, 0, 1440);
      if (!minutes) return valtren::bad_value(given);
      options.idle_minutes = *minutes;
    }
  }
  if (options.link.telnet && options.link.mode != Mode::socket &&
      options.link.mode != Mode::listen && options.link.mode != Mode::stdio)
    return "--telnet goes with --socket, --stdio or --listen";
  if (options.console == valtren::ConsoleChoice::tty && options.link.mode == Mode::stdio)
    return "--console tty cannot share standard input with --stdio";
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
  const valtren::CommandLine line = valtren::read_command_line(command_line, argc, argv);
  if (auto done = valtren::answer_command_line(command_line, line)) return *done;
  if (auto check = valtren::setup_check_asked(line)) {
    if (!check->refusal.empty()) return valtren::refuse_command_line(command_line, check->refusal);
    valtren::set_drive_map(line.drives);
    return valtren::run_door_setup_check(check->host_dir);
  }
  Options options;
  if (auto refused = parse_options(line, options))
    return valtren::refuse_command_line(command_line, *refused);
  valtren::set_drive_map(line.drives);

  // The log is opened before anything of the call: a log the sysop named
  // that cannot be opened refuses the call, as any option that cannot be
  // honoured does, so the mistake shows on the first call and not the day
  // the log is needed. Without the option, a call is more important than
  // its log: the door says why and goes on without one.
  std::string log_problem;
  valtren::AppendLog log;
  if (auto opened = valtren::open_log(options.log, ".")) {
    log = std::move(*opened);
  } else if (options.log.kind == valtren::LogChoice::Kind::file) {
    return valtren::refuse_command_line(command_line, "--log: " + opened.error().text);
  } else {
    log_problem = "valtren: no transaction log: " + opened.error().text + "\r\n";
  }

  // A caller that goes away must show up as a lost carrier, not a signal.
  signal(SIGPIPE, SIG_IGN);
  // SIGTERM, SIGINT and SIGHUP end the call in order at its next wait; set
  // before the terminal starts, so curses leaves them to us.
  valtren::catch_end_signals();

  int caller_fd = -1;
  if (options.link.mode == valtren::LinkOptions::Mode::stdio) caller_fd = STDIN_FILENO;
  if (options.link.mode == valtren::LinkOptions::Mode::socket) caller_fd = options.link.socket_fd;
  std::string why;
  std::unique_ptr<valtren::Terminal> terminal =
      valtren::Terminal::open(options.console, &why, caller_fd);
  if (!terminal && options.console == valtren::ConsoleChoice::tty) {
    std::fprintf(stderr, "valtren: no console: %s\n", why.c_str());
    return 2;
  }
  // The sysop's terminal may be standard error too: the log's lines for it
  // wait until the terminal is given back.
  if (terminal && isatty(STDERR_FILENO)) log.hold();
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
                           {.terminal = terminal.get(),
                            .link_opener = &opener,
                            .child_runner = nullptr,
                            .screen_memory = nullptr,
                            .log = log.enabled() ? &log : nullptr});
    if (!log_problem.empty()) {
      screen.write(log_problem);
      call.io.sysop_notices.push_back(log_problem);
    }
    call.io.stall_minutes = options.link.stall_minutes;
    call.io.idle_minutes = options.idle_minutes;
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
  if (auto problem = log.release()) notices.push_back("valtren: " + *problem + "\n");
  // The sysop's messages outlive the console: repeat them where they stay.
  for (const std::string& text : notices) std::fputs(text.c_str(), stderr);
  if (!notices.empty() && notices.back().back() != '\n' && notices.back().back() != '\r')
    std::fputc('\n', stderr);
  return status;
}
