// The sysop's console as the real door finds it, on a pty of the test's:
// a terminal it cannot use, one smaller than its screen, and chat with a
// caller who sends a whole line at once.
#include <gtest/gtest.h>

#include <string>

#include "door_board.h"
#include "door_on_pty.h"

namespace valtren::testing {
namespace {

PtyDoorRun console_run(const DoorBoard& b, const std::string& term,
                       std::vector<std::string> options = {}) {
  PtyDoorRun run{b.door, {b.host.string(), "YES"}, {{"TZ", "UTC"}, {"TERM", term}}, false};
  run.args.insert(run.args.end(), options.begin(), options.end());
  return run;
}

TEST(Console, AnUnusableTerminalIsSaidAndALocalCallEnds) {
  struct Case {
    const char* what;
    bool local;
    std::string term;
    std::vector<std::string> options;
    int status;
    std::string errors;
  } cases[] = {
      {"remote caller, unknown TERM", false, "unknown", {}, 0,
       "valtren: cannot use the terminal: the terminal type unknown is unknown; the call goes "
       "on without the console\n"},
      {"local call, unknown TERM", true, "unknown", {}, 14,
       "valtren: cannot use the terminal: the terminal type unknown is unknown\n"},
      {"local call, no console asked for", true, "xterm", {"--console", "none"}, 14,
       "valtren: a local call needs the sysop's terminal (no console asked for)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorBoard b;
    if (c.local) b.set_local();
    b.write();
    const auto pcboard_before = b.pcboard_now();
    PtyDoor door(console_run(b, c.term, c.options));
    if (!c.local) {
      ASSERT_TRUE(door.caller_expect("[L51] ")) << door.errors();
      door.caller_types("\r");
      ASSERT_TRUE(door.caller_expect("[L31] "));
      EXPECT_EQ(door.errors(), c.errors) << "said at once, while the call goes on";
      door.caller_types("Q\r");
    }
    EXPECT_EQ(door.wait_exit(), c.status);
    EXPECT_EQ(door.errors(), c.errors);
    EXPECT_EQ(b.pcboard_now(), pcboard_before);
  }
}

TEST(Console, ATerminalSmallerThanTheScreenIsToldToTheSysop) {
  DoorBoard b;
  b.write();
  PtyDoorRun run = console_run(b, "xterm");
  run.rows = 24;
  PtyDoor door(run);
  // On the terminal's last row at start...
  ASSERT_TRUE(door.console_expect("Terminal 80x24 is smaller than 80x25: 1 bottom row(s) not shown"))
      << door.console_output();
  ASSERT_TRUE(door.caller_expect("[L51] "));
  door.caller_types("\r");
  ASSERT_TRUE(door.caller_expect("[L31] "));
  door.caller_types("Q\r");
  EXPECT_EQ(door.wait_exit(), 0);
  // ...and in full when the terminal is given back.
  EXPECT_EQ(door.errors(),
            "The terminal is 80x24, smaller than the door's 80x25 screen: its last row (the "
            "second status row) is not shown.\r\n");
}

TEST(Console, ChatKeepsALineTheCallerSendsAtOnce) {
  DoorBoard b;
  b.write();
  PtyDoor door(console_run(b, "xterm"));
  ASSERT_TRUE(door.caller_expect("[L51] "));
  door.caller_types("\r");
  ASSERT_TRUE(door.caller_expect("[L31] "));
  door.sysop_types("\x1b[21~");  // F10
  ASSERT_TRUE(door.caller_expect("Sysop Breaking In To Chat... "));
  // A line-mode client sends the whole line when Enter is pressed.
  door.caller_types("Hello sysop, can you hear me?\r\nSecond line\r\n");
  ASSERT_TRUE(door.caller_expect("Hello sysop, can you hear me?\r\nSecond line\r\n"))
      << door.caller_rest();
  door.sysop_types("\x1b[21~");
  ASSERT_TRUE(door.caller_expect(" Ending Chat Mode..."));
  // The menu's question goes on where chat broke in.
  door.caller_types("Q\r");
  EXPECT_EQ(door.wait_exit(), 0);
}

}  // namespace
}  // namespace valtren::testing
