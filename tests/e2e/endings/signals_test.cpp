// Signals sent to a running call of the real door, over --stdio on a pty
// and over a socket: the exit status, the caller's terminal given back as
// found, what each side is told, and the host files exactly as a call that
// was not interrupted at that point left them.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "door_board.h"
#include "door_caller.h"
#include "door_on_pty.h"

namespace valtren::testing {
namespace {

const char* name_of(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP"; }

struct HostFiles {
  std::vector<uint8_t> pcboard, users;
  bool operator==(const HostFiles&) const = default;
};
HostFiles host_files(const DoorBoard& b) { return {b.pcboard_now(), b.users_now()}; }

// Where in the call the signal comes.
enum class Point {
  menu_after_a_store,  // ST 10 completed, back at the menu
  amount_question,     // ST asked for its amount: nothing written yet
};

struct Case {
  int sig;
  Point point;
  int status;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    for (Point point : {Point::menu_after_a_store, Point::amount_question})
      all.push_back({sig, point, sig == SIGHUP ? 0 : 128 + sig});
  return all;
}

std::string trace(const Case& c) {
  return std::string(name_of(c.sig)) +
         (c.point == Point::amount_question ? " at the amount question" : " at the menu after ST 10");
}

TEST(DoorSignals, OverStdioOnAPtyTheTerminalComesBackAsFound) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(trace(c));
    DoorBoard b;
    b.write();
    const HostFiles at_start = host_files(b);
    PtyDoor door(PtyDoorRun{b.door, {b.host.string(), "YES"}, {{"TZ", "UTC"}}});
    ASSERT_TRUE(door.caller_expect("[L51] ")) << door.caller_rest();
    door.caller_types("\r");
    ASSERT_TRUE(door.caller_expect("[L31] "));
    EXPECT_FALSE(PtyDoor::same(door.settings_now(), door.settings_at_start())) << "raw in the call";
    door.caller_types("ST\r");
    ASSERT_TRUE(door.caller_expect("[L32] "));
    HostFiles expected = at_start;
    if (c.point == Point::menu_after_a_store) {
      door.caller_types("10\r");
      ASSERT_TRUE(door.caller_expect("[L34] stored 10"));
      ASSERT_TRUE(door.caller_expect("[L51] "));
      door.caller_types("\r");
      ASSERT_TRUE(door.caller_expect("[L31] "));
      expected = host_files(b);
      ASSERT_NE(expected, at_start) << "the store was written";
    }
    kill(door.pid(), c.sig);
    EXPECT_EQ(door.wait_exit(), c.status);
    EXPECT_TRUE(PtyDoor::same(door.settings_now(), door.settings_at_start()));
    EXPECT_EQ(door.flags_now(), door.flags_at_start());
    EXPECT_EQ(host_files(b), expected);
    if (c.sig == SIGHUP) {
      EXPECT_EQ(door.errors(), "Carrier Lost...\r\n");
      EXPECT_EQ(door.caller_rest(), "") << "a lost line is sent nothing more";
    } else {
      EXPECT_EQ(door.errors(), std::string("Call ended by ") + name_of(c.sig) + "\r\n");
      EXPECT_EQ(door.caller_rest(), "\r\n\r\nReturning To BBS!!");
    }
  }
}

TEST(DoorSignals, OverASocketTheCallerHearsTheGoodbye) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(trace(c));
    DoorBoard b;
    b.write();
    const HostFiles at_start = host_files(b);
    DoorRun run;
    run.cwd = b.door;
    run.args = {b.host.string(), "YES"};
    run.env = {{"TZ", "UTC"}};
    DoorCaller caller(run);
    ASSERT_TRUE(caller.answer("[L51] ", "\r"));
    ASSERT_TRUE(caller.answer("[L31] ", "ST\r"));
    ASSERT_TRUE(caller.expect("[L32] "));
    HostFiles expected = at_start;
    if (c.point == Point::menu_after_a_store) {
      caller.send("10\r");
      ASSERT_TRUE(caller.answer("[L51] ", "\r"));
      ASSERT_TRUE(caller.expect("[L31] "));
      expected = host_files(b);
    }
    kill(caller.pid(), c.sig);
    EXPECT_EQ(caller.wait_exit(), c.status);
    EXPECT_EQ(host_files(b), expected);
    EXPECT_EQ(caller.rest(), c.sig == SIGHUP ? "" : "\r\n\r\nReturning To BBS!!");
  }
}

TEST(DoorSignals, TheSysopsTerminalComesBackAsFound) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(name_of(sig));
    DoorBoard b;
    b.write();
    PtyDoorRun run{b.door, {b.host.string(), "YES"}, {{"TZ", "UTC"}, {"TERM", "xterm"}}, false};
    PtyDoor door(run);
    ASSERT_TRUE(door.caller_expect("[L51] "));
    door.caller_types("\r");
    ASSERT_TRUE(door.caller_expect("[L31] "));
    ASSERT_TRUE(door.console_expect("\x1b[?1049h")) << "curses has the terminal";
    EXPECT_FALSE(PtyDoor::same(door.settings_now(), door.settings_at_start()));
    kill(door.pid(), sig);
    EXPECT_EQ(door.wait_exit(), sig == SIGHUP ? 0 : 128 + sig);
    EXPECT_TRUE(PtyDoor::same(door.settings_now(), door.settings_at_start()));
    EXPECT_EQ(door.flags_now(), door.flags_at_start());
    EXPECT_TRUE(door.console_expect("\x1b[?1049l")) << "off the alternate screen";
  }
}

// The telnet daemon going away closes the pty: the kernel's own SIGHUP.
TEST(DoorSignals, ThePtyClosingIsALostCarrier) {
  DoorBoard b;
  b.write();
  const HostFiles at_start = host_files(b);
  auto door = std::make_unique<PtyDoor>(PtyDoorRun{b.door, {b.host.string(), "YES"}, {{"TZ", "UTC"}}});
  ASSERT_TRUE(door->caller_expect("[L51] "));
  const pid_t pid = door->pid();
  // Dropping the test's whole side of the pty hangs it up; the door is
  // then waited for by pid, as its parent.
  door->release();
  int status = -1;
  for (int waited = 0; waited < 10000; waited += 20) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    status = -1;
    usleep(20000);
  }
  if (status == -1) kill(pid, SIGKILL);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(host_files(b), at_start);
}

}  // namespace
}  // namespace valtren::testing
