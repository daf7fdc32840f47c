// What the sysop's console keeps for the call: the status page showing, the
// chat flag, the working copies of the three PCBOARD.SYS switches the sysop
// keys flip (the 128-byte image holds the other copy), the screen-save slot
// and what the shell runs its interpreter through.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/screen_slot.h"

namespace valtren {

// What the shell runs its interpreter through: the terminal handed to a
// child (TerminalChildRunner), or in tests one that records instead.
class ChildRunner {
public:
  virtual ~ChildRunner() = default;
  // False when nobody is at the console to hand a program to.
  virtual bool available() const = 0;
  // Runs argv (the path alone) and waits for it; 0 once it ran, or the
  // system's reason it could not be started.
  virtual int run(const std::vector<std::string>& argv) = 0;
};

struct ConsoleState {
  ConsoleState(ChildRunner& runner, ScreenSaveMemory& screen_memory)
      : screen_slot(screen_memory), child_runner(runner) {}

  // 0 main status, 1 key help, 2 user details, 3 user statistics.
  int status_page = 0;

  // Set while chat runs; one flag for the whole door, so ending an inner
  // chat (started from inside registration) ends the outer one too.
  bool chat_active = false;

  // Working copies of the PCBOARD.SYS sysop flag, page bell and caller
  // alarm. Taken from the image the first time the console needs them (see
  // take_console_values).
  bool values_taken = false;
  char sysop_flag = ' ';                    // ' ', 'N' or 'X'
  std::array<char, 2> page_bell{' ', '0'};  // "-1" on, " 0" off
  std::array<char, 2> caller_alarm{' ', '0'};

  // Holds the local screen while the shell's interpreter runs.
  ScreenSaveSlot screen_slot;

  // Runs the shell's interpreter.
  ChildRunner& child_runner;
};

}  // namespace valtren
