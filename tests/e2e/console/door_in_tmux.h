// The door in local mode on a sample board, in a tmux pane (program_pane.h),
// so tests press real function keys and read the real screen.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "program_pane.h"
#include "run_program.h"
#include "temp_dir.h"

namespace valtren::console_e2e {

using testing::file_bytes;
using tmux_test::text_of;

class DoorInTmux : public tmux_test::ProgramPane {
public:
  DoorInTmux() : ProgramPane("valtren-console") {}

  // The sample board, laid out among the pane's files by make_board().
  std::filesystem::path board() const { return file("board"); }
  bool make_board() {
    testing::ProgramRun run;
    run.program = VALTREN_BIN_DIR "/tools/valtren-sample";
    run.args = {board().string()};
    return testing::run_program(run).status == 0;
  }

  // Starts the door with `environment` lines ("NAME=value", or "-NAME" to
  // remove one).
  bool start(const std::vector<std::string>& environment) {
    return ProgramPane::start(
        {.command = {VALTREN_BIN_DIR "/src/door/valtren", (board() / "host").string(), "YES"},
         .cwd = board() / "door",
         .environment = environment});
  }
};

}  // namespace valtren::console_e2e
