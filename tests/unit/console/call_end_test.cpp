// The keys that end the call (lock-out and disconnect) and the shell, run in
// process on a fixture call.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "console_fixture.h"
#include "door/call_end.h"
#include "door/call_guards.h"
#include "door/door_port.h"
#include "door/dos_shell.h"
#include "door/host_files.h"
#include "door/status_lines.h"
#include "door/sysop_keys.h"
#include "platform/keys.h"
#include "records/users_sys.h"

namespace valtren {
namespace {

using testing::ConsoleCall;
using testing::FixtureCall;

// Runs one sysop key and returns the status carried by CallEnded when the key ends the call, or -1
// when dispatch returns normally. This lets a test tell a hang-up from a key that left the call
// running.
int run_key(ConsoleCall& call, uint16_t key) {
  try {
    dispatch_sysop_key(call.sysop, key);
  } catch (const CallEnded& ended) {
    return ended.status;
  }
  return -1;
}

TEST(LockOut, WritesLevelZeroWithTodaysBytesTellsTheCallerAndHangsUp) {
  ConsoleCall call(FixtureCall{.remote = true});
  const auto before = call.users_file();
  set_bytes_downloaded_today(call.host, 777777);  // as a byte withdrawal leaves it
  call.host.user.city = "CHANGED";                 // a working value goes back too

  // F2 is the lock-out key; it must end the call with status 0.
  EXPECT_EQ(run_key(call, keys::f2), 0);

  // The expected file is the file from before the key with only these fields changed: the header's
  // written flag, level 0, today's download count and the working city. The byte loop below then
  // names the offset of any other byte that moved.
  auto expected = before;
  std::span<uint8_t> record = testing::user_record_of(expected);
  store(expected, users_sys_header::written_flag, 1);
  store(record, users_sys_record::security_level, 0);
  store(record, users_sys_record::bytes_downloaded_today, 777777);
  // The text goes back with the rest of its field cleared, so no tail of
  // the old text stays behind it.
  store(record, users_sys_record::city, "CHANGED");
  const auto after = call.users_file();
  ASSERT_EQ(after.size(), expected.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(int(after[i]), int(expected[i])) << "offset " << i;
  EXPECT_EQ(call.caller->gather(500), "You Have Been Locked Out Of This System\r\n\r\n");
  EXPECT_TRUE(call.caller->closed());  // the line was dropped
  EXPECT_EQ(call.io.link, nullptr);  // and the port closed
}

TEST(LockOut, DuringRegistrationKeepsTheAnswersSoFar) {
  ConsoleCall call(FixtureCall{.remote = true});
  // These keys answer the registration prompts that F6 starts. Enter keeps the password, DALLAS is
  // typed as the city, and then F2 comes at the business-phone question.
  call.scripted.push(keys::enter);  // password kept
  for (char c : std::string("DALLAS")) call.scripted.push(uint8_t(c));
  call.scripted.push(keys::enter);
  call.scripted.push(keys::f2);  // during the business-phone question

  // The status 0 comes from the F2 inside the registration. The record then holds the city already
  // answered, the old password and level 0.
  EXPECT_EQ(run_key(call, keys::f6), 0);

  const auto after = call.users_file();
  const auto record = testing::user_record_of(after);
  EXPECT_EQ(load(record, users_sys_record::city), "DALLAS");
  EXPECT_EQ(load(record, users_sys_record::password), "OLDSECRET");
  EXPECT_EQ(load(record, users_sys_record::security_level), 0);
}

TEST(Disconnect, TellsTheCallerHangsUpAndWritesNothing) {
  ConsoleCall call(FixtureCall{.remote = true});
  const auto users_before = call.users_file();
  const auto pcboard_before = call.pcboard_file();
  // F8 is disconnect. It ends with status 0 and a message to the caller, and neither the users
  // file nor PCBOARD.DAT may change.
  EXPECT_EQ(run_key(call, keys::f8), 0);
  EXPECT_EQ(call.caller->gather(500), "Automatic Disconnect....");
  EXPECT_TRUE(call.caller->closed());
  EXPECT_EQ(call.users_file(), users_before);
  EXPECT_EQ(call.pcboard_file(), pcboard_before);
}

TEST(Disconnect, LocalModeReturnsToTheHost) {
  // Without remote set the call is local: F8 still ends with 0, and both notices appear on the
  // local screen.
  ConsoleCall call;
  EXPECT_EQ(run_key(call, keys::f8), 0);
  const std::string screen = call.screen.text_dump();
  EXPECT_NE(screen.find("Automatic Disconnect...."), std::string::npos);
  EXPECT_NE(screen.find("Returning To BBS!!"), std::string::npos);
}

// Saves COMSPEC and SHELL before each test, with nullopt meaning unset, and afterwards restores
// each value or unsets it, since these tests change the process environment.
class ShellEnvironment : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"COMSPEC", "SHELL"}) {
      const char* v = getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ShellEnvironment, InterpreterChoice) {
  // The 70 x's make a path longer than 59 characters, and the last case shows that it is returned
  // whole.
  const std::string long_path = "/opt/" + std::string(70, 'x') + "/bin/shell";
  // The cases give the order: a non-empty COMSPEC wins, an empty or unset one falls through to
  // SHELL, and when both are empty or unset the answer is /bin/sh.
  struct Case {
    const char* comspec;  // null: unset
    const char* shell;
    std::string expected;
  } cases[] = {
      {"/usr/bin/zsh", "/bin/bash", "/usr/bin/zsh"},
      {"", "/bin/bash", "/bin/bash"},
      {nullptr, "/bin/bash", "/bin/bash"},
      {nullptr, "", "/bin/sh"},
      {nullptr, nullptr, "/bin/sh"},
      {long_path.c_str(), nullptr, long_path},  // longer than 59: used whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.comspec) setenv("COMSPEC", c.comspec, 1);
    else unsetenv("COMSPEC");
    if (c.shell) setenv("SHELL", c.shell, 1);
    else unsetenv("SHELL");
    EXPECT_EQ(interpreter_path(), c.expected);
  }
}

TEST_F(ShellEnvironment, ScreenKeptWholeAndTheCallerTold) {
  testing::RecordingRunner runner;
  ConsoleCall call(FixtureCall{.remote = true}, nullptr, {.child_runner = &runner});
  setenv("COMSPEC", "/bin/true", 1);
  call.screen.write("before the shell");
  draw_status_lines(call.io, call.host, call.figures, call.console);
  // The attribute is set after the status lines are drawn, so the check at the end shows that 0x1E
  // comes back after the shell.
  call.screen.set_attribute(0x1E);
  // What the screen must be afterwards: as before, plus the two notices.
  CellScreen expected = call.screen;
  expected.write("\n\rOne Moment While Sysop Shells to Dos....\n\r\n\rSysop is back from DOS\n\r");
  std::vector<std::string> argv;
  std::string row0, row24;
  Window window_in_shell;
  // The hook records the argument vector and the screen as they stand while the shell runs.
  runner.on_run = [&](const std::vector<std::string>& a) {
    argv = a;
    row0 = call.screen.row_text(0);
    row24 = call.screen.row_text(24);
    window_in_shell = call.screen.window();
  };

  dispatch_sysop_key(call.sysop, keys::f5);
  flush_output(call.io, call.figures);

  EXPECT_EQ(argv, std::vector<std::string>{"/bin/true"});
  // The banner is 30 characters, padded with 50 spaces to the 80-column width.
  EXPECT_EQ(row0, "Type EXIT to return to Door..." + std::string(50, ' '));
  EXPECT_EQ(row24, std::string(80, ' '));  // the whole screen was cleared
  // While the shell runs, the window is the full 25 by 80 screen.
  EXPECT_EQ(window_in_shell, (Window{0, 0, 24, 79}));
  EXPECT_EQ(call.screen.text_dump(), expected.text_dump());
  EXPECT_EQ(call.screen.attr_dump(), expected.attr_dump());
  EXPECT_EQ(call.screen.cursor(), expected.cursor());
  EXPECT_EQ(call.screen.window(), expected.window());
  EXPECT_EQ(call.screen.attribute(), 0x1E);
  // The caller gets both notices with CR LF line ends.
  EXPECT_EQ(call.caller->gather(200),
            "\r\n\r\nOne Moment While Sysop Shells to Dos....\r\n\r\n"
            "\r\n\r\nSysop is back from DOS\r\n\r\n");
}

TEST_F(ShellEnvironment, NoMemoryForTheScreenAsksForEnter) {
  testing::RecordingRunner runner;
  // With no memory for the screen the shell is not run. The caller is asked for Enter instead, and
  // the scripted Enter is used up by that prompt, so no key is left waiting.
  testing::NoScreenMemory no_memory;
  ConsoleCall call(FixtureCall{.remote = true}, nullptr,
                   {.child_runner = &runner, .screen_memory = &no_memory});
  bool ran = false;
  runner.on_run = [&](const std::vector<std::string>&) { ran = true; };
  call.scripted.push(keys::enter);
  dispatch_sysop_key(call.sysop, keys::f5);
  flush_output(call.io, call.figures);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(call.scripted.key_waiting());
  EXPECT_EQ(call.caller->gather(200),
            "\r\n\r\nOne Moment While Sysop Shells to Dos....\r\n\r\n"
            "Not enough memory, Press ENTER to continue"
            "\r\n\r\nSysop is back from DOS\r\n\r\n");
}

TEST_F(ShellEnvironment, WithoutAConsoleThereIsNoShell) {
  // With the fixture's default options, F5 sends the caller nothing and only puts a notice on the
  // local screen.
  ConsoleCall call(FixtureCall{.remote = true});
  const std::string before = call.screen.text_dump();
  dispatch_sysop_key(call.sysop, keys::f5);
  flush_output(call.io, call.figures);
  EXPECT_EQ(call.caller->gather(100), "");
  EXPECT_NE(call.screen.text_dump().find("No local console: the shell is not available."),
            std::string::npos);
}

}  // namespace
}  // namespace valtren
