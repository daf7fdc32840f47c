// Running the sysop's command interpreter as a child of the door: the
// terminal is handed over while it runs and taken back when it exits.
#pragma once
#include <string>
#include <vector>

#include "door/console_state.h"

namespace valtren {

class CellScreen;
class Terminal;

// The real one: the terminal is suspended (showing `screen` until then),
// the child started with fork and exec and waited for, the terminal resumed.
// Not available without a terminal.
class TerminalChildRunner final : public ChildRunner {
public:
  TerminalChildRunner(Terminal* terminal, const CellScreen& screen)
      : terminal_(terminal), screen_(screen) {}
  bool available() const override { return terminal_ != nullptr; }
  int run(const std::vector<std::string>& argv) override;

private:
  Terminal* terminal_;
  const CellScreen& screen_;
};

}  // namespace valtren
