// A sysop shell that cannot be started is said on the local screen, with
// the program and the system's reason, and the door goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "door_in_tmux.h"

namespace valtren::console_e2e {
namespace {

TEST(ShellFailure, TheProgramAndTheReasonAreShownAndTheCallGoesOn) {
  if (!DoorInTmux::available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    std::string comspec;
    std::string reason;
  } cases[] = {
      {"C:\\COMMAND.COM", "No such file or directory"},      // a DOS name left over
      {"/nonexistent/bin/zsh", "No such file or directory"},  // not installed
      {"", "Permission denied"},                              // a text file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    DoorInTmux door;
    ASSERT_TRUE(door.make_board());
    std::string comspec = c.comspec;
    if (comspec.empty()) {
      // Made without execute rights, in the door's working directory.
      std::ofstream(door.board() / "door" / "NOTES.TXT") << "not a program\n";
      comspec = "./NOTES.TXT";
    }
    ASSERT_TRUE(door.start({"COMSPEC=" + comspec}));
    ASSERT_TRUE(door.wait_for("Press Enter to go on...")) << door.capture();
    door.keys({"F5"});
    ASSERT_TRUE(door.wait_for("Cannot start the shell " + comspec + ": " + c.reason))
        << door.capture();
    ASSERT_TRUE(door.wait_for("Sysop is back from DOS")) << door.capture();
    // The welcome's pause is still waiting; the call goes on to the menu.
    door.keys({"Enter"});
    ASSERT_TRUE(door.wait_for("your choice?")) << door.capture();
  }
}

}  // namespace
}  // namespace valtren::console_e2e
