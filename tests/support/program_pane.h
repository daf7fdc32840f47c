// A program in the 80x25 pane of a private tmux server, for tests that send
// real keys and read the real screen. A script notes the terminal's settings
// before and after the program, its process id and its exit status, then
// keeps the pane open so the program's last words can be read.
#pragma once
#include <signal.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tmux_session.h"

namespace valtren::tmux_test {

// A file's whole text ("" when it is missing).
inline std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What runs in the pane, and how.
struct PaneProgram {
  std::vector<std::string> command = {};      // the program and its arguments
  std::filesystem::path cwd = {};             // its working directory; empty: the pane's files
  std::vector<std::string> environment = {};  // "NAME=value", or "-NAME" to remove one
  std::string prefix = {};                    // shell lines run first (limits for a test)
  std::string wrapper = {};                   // a command line it runs under (strace, setpriv)
  std::string term = "tmux-256color";
  std::string locale = "C.UTF-8";
};

class ProgramPane {
public:
  static bool available() { return TmuxSession::available(); }

  // `name` starts the name of the tmux server's socket.
  explicit ProgramPane(const std::string& name) : tmux_(name) {}
  ~ProgramPane() { tmux_.kill(); }  // before the files go
  ProgramPane(const ProgramPane&) = delete;
  ProgramPane& operator=(const ProgramPane&) = delete;

  // The pane's own files, in a directory of its own that goes with it:
  // "stty.before" and "stty.after" (stty -g), "pid", "status" (the exit
  // status), "bell" (made when the program rings the terminal's bell).
  std::filesystem::path file(const std::string& name) const { return files_.path / name; }

  // Starts the program; the pane shows "EXIT=n" and then "SHELL PROMPT
  // BACK" when it has ended.
  bool start(const PaneProgram& program) {
    if (files_.path.empty()) return false;
    std::ofstream(file("tmux.conf"))
        << "set -g status off\n"
           "set -g default-terminal tmux-256color\n"
           "set-hook -g alert-bell \"run-shell 'touch "
        << file("bell").string() << "'\"\n";
    std::ofstream script(file("run.sh"));
    script << "cd " << quoted(program.cwd.empty() ? files_.path : program.cwd) << " || exit 1\n";
    for (const std::string& e : program.environment) {
      if (e.starts_with("-")) script << "unset " << e.substr(1) << "\n";
      else script << "export " << quoted(e) << "\n";
    }
    script << program.prefix << "\n"
           << "stty -g > " << quoted(file("stty.before")) << "\n"
           // The program keeps the pid of the shell that notes it.
           << "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " << quoted(file("pid")) << " env "
           << quoted("TERM=" + program.term) << " " << quoted("LANG=" + program.locale) << " "
           << quoted("LC_ALL=" + program.locale) << " " << program.wrapper;
    for (const std::string& word : program.command) script << " " << quoted(word);
    script << "\nstatus=$?\n"
           << "echo \"$status\" > " << quoted(file("status")) << "\n"
           << "stty -g > " << quoted(file("stty.after")) << "\n"
           << "echo \"EXIT=$status\"\n"
           << "echo 'SHELL PROMPT BACK'\n"
           << "exec sleep 600\n";
    script.close();
    return tmux_.start({"sh", file("run.sh").string()}, {}, file("tmux.conf")).status == 0;
  }

  // The pane's text, with its colours as escape sequences when `escapes`.
  std::string capture(bool escapes = false) const { return tmux_.capture(escapes); }
  // Row r (0-based) of the pane's text.
  std::string row(int r) const {
    std::istringstream lines(capture());
    std::string line;
    for (int i = 0; i <= r && std::getline(lines, line); ++i) {
    }
    return line;
  }
  // Key names ("Enter", "F5", "M-h", "a") as tmux send-keys takes them.
  void keys(const std::vector<std::string>& names) const { tmux_.send_keys(names); }
  // Characters typed as they are.
  void type(const std::string& text) const { tmux_.send_text(text); }
  // A tmux format ("#{pane_width}") as the pane's window answers it.
  std::string display(const std::string& format) const {
    return tmux_.tmux({"display-message", "-p", format}).output;
  }

  static bool wait_until(const std::function<bool()>& ready) {
    return TmuxSession::wait_until(ready);
  }
  bool wait_for(const std::string& text) const { return tmux_.wait_for_text(text); }
  bool wait_gone(const std::string& text) const { return tmux_.wait_gone(text); }
  bool wait_for_row(int r, const std::string& start) const {
    return wait_until([&] { return row(r).starts_with(start); });
  }

  // The program's exit status once it has ended, -1 before.
  int status() const {
    const std::string line = TmuxSession::first_line(file("status"));
    return line.empty() ? -1 : std::atoi(line.c_str());
  }
  // Waits for the program to end: its exit status, -1 when it does not.
  int wait_for_exit() const {
    const std::string line = TmuxSession::wait_for_line(file("status"));
    return line.empty() ? -1 : std::atoi(line.c_str());
  }
  bool wait_ended() const { return wait_for_exit() != -1; }
  // Sends `sig` to the program once it has started.
  void signal(int sig) const {
    ::kill(std::atoi(TmuxSession::wait_for_line(file("pid")).c_str()), sig);
  }

private:
  static std::string quoted(const std::filesystem::path& path) { return quoted(path.string()); }
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  // A fresh directory under /tmp, removed with the pane.
  struct OwnDirectory {
    std::filesystem::path path;
    OwnDirectory() {
      char pattern[] = "/tmp/valtren-pane-XXXXXX";
      if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~OwnDirectory() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  };

  OwnDirectory files_;  // outlives the server, which is killed first
  TmuxSession tmux_;
};

}  // namespace valtren::tmux_test
