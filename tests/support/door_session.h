// One call of the real door on a DoorBoard, with the steps every test takes:
// past the welcome pause to the menu, a menu command, quitting.
#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "door_board.h"
#include "door_caller.h"
#include "records/date_text.h"

namespace valtren::testing {

inline DoorRun door_run(const DoorBoard& board, std::vector<std::string> extra = {}) {
  DoorRun run;
  run.cwd = board.door;
  run.args = {board.host.string(), "YES"};
  run.args.insert(run.args.end(), extra.begin(), extra.end());
  run.env = {{"TZ", "UTC"}};
  return run;
}

inline DateText today_text() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return date_text_of(local);
}

struct DoorSession {
  DoorCaller caller;
  explicit DoorSession(const DoorRun& run) : caller(run) {}
  explicit DoorSession(const DoorBoard& board) : caller(door_run(board)) {}

  // Past the welcome screen's pause to the first menu prompt.
  bool to_menu() { return caller.answer("[L51] ", "\r") && caller.expect("[L31] "); }
  // A menu command, typed at the menu prompt that is already showing.
  void command(const std::string& keys) { caller.send(keys + "\r"); }
  bool answer(const std::string& prompt, const std::string& keys) {
    return caller.answer(prompt, keys + "\r");
  }
  // From a pause back to the menu prompt.
  bool pause_to_menu() { return caller.answer("[L51] ", "\r") && caller.expect("[L31] "); }
  int quit() {
    command("Q");
    return caller.wait_exit();
  }
};

}  // namespace valtren::testing
