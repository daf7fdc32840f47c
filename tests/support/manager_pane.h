// valmgr in the 80x25 pane of a private tmux server, run in the door
// directory of a sample board. The pane stays open after valmgr ends so its
// last words can be read; the exit status goes to a file ("STATUS=n") and
// to the pane ("EXIT=n").
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace valtren::tmux_test {

class ManagerPane {
public:
  // `board` holds door/ (valmgr's working directory); the pane's script and
  // status file are written beside it.
  explicit ManagerPane(const std::filesystem::path& board) : board_(board), tmux_("valmgr") {}

  // `prefix` runs in the shell before valmgr (limits for a test); `wrapper`
  // is a command line valmgr runs under (strace, setpriv). TERM is set in
  // the script: tmux puts its default-terminal over a session's own.
  bool start(const std::string& prefix = "", const std::string& wrapper = "") {
    const std::filesystem::path script = board_ / "run-valmgr.sh";
    std::error_code ec;
    std::filesystem::remove(status_file(), ec);  // a run before this one's
    std::ofstream(script) << "cd '" << (board_ / "door").string() << "' || exit 1\n"
                          << prefix << "\n"
                          << "TERM=tmux-256color " << wrapper << " '"
                          << VALTREN_BIN_DIR "/src/manager/valmgr"
                          << "'\n"
                          << "status=$?\n"
                          << "echo \"STATUS=$status\" > '" << status_file().string() << "'\n"
                          << "echo \"EXIT=$status\"\n"
                          << "exec sleep 600\n";
    return tmux_.start({"sh", script.string()}, {"LANG=C.UTF-8"}).status == 0;
  }

  std::string capture() { return tmux_.capture(); }
  void keys(const std::vector<std::string>& names) { tmux_.send_keys(names); }
  bool wait_for(const std::string& text) { return tmux_.wait_for_text(text); }
  bool wait_gone(const std::string& text) { return tmux_.wait_gone(text); }
  // "STATUS=n" once valmgr has ended, "" before.
  std::string status() { return TmuxSession::first_line(status_file()); }
  bool wait_ended() { return !TmuxSession::wait_for_line(status_file()).empty(); }

private:
  std::filesystem::path status_file() const { return board_ / "valmgr.status"; }

  std::filesystem::path board_;
  TmuxSession tmux_;
};

}  // namespace valtren::tmux_test
