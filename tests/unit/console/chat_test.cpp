// Chat over a socket pair: the far end types as the caller, a pipe keyboard
// types as the sysop, both from a helper thread while the door runs chat.
#include <gtest/gtest.h>

#include <thread>

#include "console_fixture.h"
#include "door/call_end.h"
#include "door/call_guards.h"
#include "door/chat.h"
#include "door/door_port.h"
#include "door/sysop_keys.h"
#include "platform/keys.h"

namespace valtren {
namespace {

using testing::CallerEnd;
using testing::ConsoleCall;
using testing::FixtureCall;
using testing::PipeKeyboard;

// say's line-end rule turns each of "\n" and "\r" into a full line end.
constexpr const char* opening = "\r\n\r\nSysop Breaking In To Chat... ";
constexpr const char* closing = "\n\r Ending Chat Mode...\n\r";

TEST(Chat, BothSidesShowWhatEitherTypesAndF10Ends) {
  PipeKeyboard keyboard;
  ConsoleCall call(FixtureCall{.remote = true}, &keyboard);
  ASSERT_TRUE(call.caller);
  CallerEnd& caller = *call.caller;
  bool steps_ok = true;
  std::thread driver([&] {
    steps_ok = caller.wait_for(opening);
    caller.type("h");
    steps_ok = steps_ok && caller.wait_for(std::string(opening) + "h");
    caller.type("i");
    steps_ok = steps_ok && caller.wait_for(std::string(opening) + "hi");
    caller.type("\r");
    steps_ok = steps_ok && caller.wait_for("hi\r\n");
    keyboard.press('y');
    keyboard.press('o');
    keyboard.press(keys::enter);
    steps_ok = steps_ok && caller.wait_for("hi\r\nyo\r\n");
    keyboard.press(keys::f10);
  });
  sysop_chat(call.io, call.figures, call.console);
  driver.join();
  // What chat said last goes out at the door's next wait.
  flush_output(call.io, call.figures);
  EXPECT_TRUE(caller.wait_for(closing));
  EXPECT_TRUE(steps_ok) << caller.received();
  EXPECT_EQ(caller.received(), std::string(opening) + "hi\r\nyo\r\n" + closing);
  EXPECT_FALSE(call.console.chat_active);
  const std::string screen = call.screen.text_dump();
  EXPECT_NE(screen.find("SYSOP   F10 to Exit Chat Mode.."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Sysop Breaking In To Chat... hi"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nyo"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Ending Chat Mode..."), std::string::npos) << screen;
  EXPECT_EQ(call.screen.attribute(), 0x0F);  // chat does not put it back
}

// A pasted line, or a line-mode client's whole line, arrives in one piece:
// every byte is echoed and shown in order, line ends included, and the
// sysop's Enter in between throws none of it away.
TEST(Chat, BytesArrivingTogetherAreAllKeptAndNulIsIgnored) {
  PipeKeyboard keyboard;
  ConsoleCall call(FixtureCall{.remote = true}, &keyboard);
  CallerEnd& caller = *call.caller;
  bool steps_ok = true;
  const std::string burst = std::string("abc\0", 4) + "Hello there\r\nsecond line\rthird\n";
  std::thread driver([&] {
    steps_ok = caller.wait_for(opening);
    caller.type(burst);
    steps_ok = steps_ok && caller.wait_for("third\r\n");
    caller.type("more ");
    keyboard.press(keys::enter);
    caller.type("after");
    steps_ok = steps_ok && caller.wait_for("after");
    keyboard.press(keys::f10);
  });
  sysop_chat(call.io, call.figures, call.console);
  driver.join();
  // What chat said last goes out at the door's next wait.
  flush_output(call.io, call.figures);
  EXPECT_TRUE(caller.wait_for(closing));
  EXPECT_TRUE(steps_ok) << caller.received();
  // The NUL did nothing; CR LF from the caller is one line end.
  const std::string echoed = caller.received().substr(std::string(opening).size());
  const std::string typed = "abcHello there\r\nsecond line\r\nthird\r\n";
  ASSERT_EQ(echoed.substr(0, typed.size()), typed) << caller.received();
  const std::string rest = echoed.substr(typed.size());
  // The sysop's Enter falls before or after "more " as the two raced, but
  // every byte of both is there.
  EXPECT_TRUE(rest == "more \r\nafter" + std::string(closing) ||
              rest == "\r\nmore after" + std::string(closing))
      << rest;
  // Three rows in a row on the local screen, as the caller sent them.
  int row = 0;
  while (row < 23 && call.screen.row_text(row).rfind("Sysop Breaking In", 0) != 0) ++row;
  ASSERT_LT(row, 21) << call.screen.text_dump();
  auto trimmed = [&](int r) {
    std::string text = call.screen.row_text(r);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(trimmed(row), "Sysop Breaking In To Chat... abcHello there");
  EXPECT_EQ(trimmed(row + 1), "second line");
  EXPECT_EQ(trimmed(row + 2), "third");
}

TEST(Chat, NestedShellReturnsToChat) {
  PipeKeyboard keyboard;
  testing::RecordingRunner runner;
  ConsoleCall call(FixtureCall{.remote = true}, &keyboard, {.child_runner = &runner});
  CallerEnd& caller = *call.caller;
  std::vector<std::string> shell_argv;
  std::string screen_in_shell;
  runner.on_run = [&](const std::vector<std::string>& argv) {
    shell_argv = argv;
    screen_in_shell = call.screen.row_text(0);
  };
  bool steps_ok = true;
  std::thread driver([&] {
    steps_ok = caller.wait_for(opening);
    keyboard.press(keys::f5);
    steps_ok = steps_ok && caller.wait_for("Sysop is back from DOS\r\n\r\n");
    caller.type("k");
    steps_ok = steps_ok && caller.wait_for("DOS\r\n\r\nk");
    keyboard.press(keys::f10);
  });
  sysop_chat(call.io, call.figures, call.console);
  driver.join();
  // What chat said last goes out at the door's next wait.
  flush_output(call.io, call.figures);
  EXPECT_TRUE(caller.wait_for(closing));
  EXPECT_TRUE(steps_ok) << caller.received();
  ASSERT_EQ(shell_argv.size(), 1u);
  EXPECT_EQ(screen_in_shell.substr(0, 30), "Type EXIT to return to Door...");
  EXPECT_EQ(caller.received(),
            std::string(opening) + "\r\n\r\nOne Moment While Sysop Shells to Dos....\r\n\r\n" +
                "\r\n\r\nSysop is back from DOS\r\n\r\n" + "k" + closing);
  // The screen came back as it was before the shell.
  EXPECT_NE(call.screen.text_dump().find("Sysop Breaking In To Chat..."), std::string::npos);
}

TEST(Chat, CarrierLossEndsTheDoor) {
  PipeKeyboard keyboard;
  ConsoleCall call(FixtureCall{.remote = true}, &keyboard);
  std::thread driver([&] {
    call.caller->wait_for(opening);
    ::shutdown(call.caller->fd(), SHUT_RDWR);
  });
  int status = -1;
  try {
    sysop_chat(call.io, call.figures, call.console);
  } catch (const CallEnded& ended) {
    status = ended.status;
  }
  driver.join();
  EXPECT_EQ(status, 0);
  EXPECT_NE(call.screen.text_dump().find("Carrier Lost..."), std::string::npos);
}

// Local mode: only the local keyboard and screen; registration started from
// chat asks with the normal table, so F10 there opens an inner chat, and
// ending it ends the outer chat too (one flag).
TEST(Chat, LocalChatWithRegistrationAndInnerChat) {
  ConsoleCall call;  // local
  for (uint16_t key : {uint16_t('h'), keys::f6, keys::f10, uint16_t('z'), keys::f10})
    call.scripted.push(key);
  for (int i = 0; i < 8; ++i) call.scripted.push(keys::enter);
  const auto users_before = call.users_file();

  dispatch_sysop_key(call.sysop, keys::f10);

  EXPECT_FALSE(call.console.chat_active);
  EXPECT_FALSE(call.scripted.key_waiting());  // every key was taken
  // Registration wrote USERS.SYS once, with nothing changed but the
  // written flag.
  auto expected = users_before;
  store(expected, users_sys_header::written_flag, 1);
  EXPECT_EQ(call.users_file(), expected);
  EXPECT_EQ(call.console.status_page, 0);
}

}  // namespace
}  // namespace valtren
