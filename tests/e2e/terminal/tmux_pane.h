// This test program run as the pane program (pane_program.h) in a tmux pane
// (program_pane.h), for tests that look at the real terminal output and send
// real key sequences.
#pragma once
#include <filesystem>
#include <string>

#include "program_pane.h"

namespace valtren::test {

class TmuxPane : public tmux_test::ProgramPane {
public:
  TmuxPane() : ProgramPane("valtren-terminal") {}

  bool start(const std::string& term = "tmux-256color", const std::string& locale = "C.UTF-8") {
    // This test program, see main.cpp.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    return ProgramPane::start(
        {.command = {self, "--pane", dump_path()}, .term = term, .locale = locale});
  }

  // Where the pane program writes its CellScreen; a child it runs writes
  // the terminal's settings to the file "screen.child" beside it.
  std::string dump_path() const { return file("screen").string(); }
};

}  // namespace valtren::test
