// valmgr in a tmux pane (program_pane.h), run in the door directory of a
// sample board with the board's drive map (C: is the board's directory).
#pragma once
#include <filesystem>
#include <string>

#include "program_pane.h"

namespace valtren::tmux_test {

class ManagerPane : public ProgramPane {
public:
  // The main menu's last item: the menu is up and waiting.
  static constexpr const char* menu_exit = "║   E)xit                    ║";

  // `board` holds door/, valmgr's working directory.
  explicit ManagerPane(const std::filesystem::path& board)
      : ProgramPane("valmgr"), board_(board) {}

  // `prefix` runs in the shell before valmgr (limits for a test); `wrapper`
  // is a command line valmgr runs under (strace, setpriv).
  bool start(const std::string& prefix = "", const std::string& wrapper = "") {
    return ProgramPane::start({.command = {VALTREN_BIN_DIR "/src/manager/valmgr"},
                               .cwd = board_ / "door",
                               .environment = {"VALTREN_DRIVES=C=" + board_.string()},
                               .prefix = prefix,
                               .wrapper = wrapper});
  }

private:
  std::filesystem::path board_;
};

}  // namespace valtren::tmux_test
