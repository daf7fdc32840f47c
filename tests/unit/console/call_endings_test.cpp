// How a call ends when the host signals the door or the caller stops
// reading, run in process on a fixture call with a test clock: the status,
// what each side is told, the port closed and the host files untouched.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "console_fixture.h"
#include "door/call_end.h"
#include "door/call_exits.h"
#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/host_files.h"
#include "platform/end_signals.h"
#include "platform/keys.h"

namespace valtren {
namespace {

using testing::ConsoleCall;
using testing::FixtureCall;

// Runs `step` and returns the status the call ended with (-1: it went on).
template <typename Step>
int status_of(Step step) {
  try {
    step();
  } catch (const CallEnded& ended) {
    return ended.status;
  }
  return -1;
}

std::string notices_of(const ConsoleCall& call) {
  std::string all;
  for (const std::string& text : call.io.sysop_notices) all += text;
  return all;
}

// The caller stops reading: the kernel takes little, and a screenful more
// than that is queued.
void caller_stops_reading(ConsoleCall& call) {
  int small = 4096;
  setsockopt(call.io.link->wait_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  say(call.io, std::string(256 * 1024, 'x'));
}

TEST(EndSignals, EndTheCallAtTheNextWaitWithTheirStatus) {
  struct Case {
    int sig;
    bool remote;
    int status;
    std::string caller_hears;  // what reaches the caller after the signal
    std::string notice;
  } cases[] = {
      {SIGTERM, true, 143, "\r\n\r\nReturning To BBS!!", "Call ended by SIGTERM\r\n"},
      {SIGINT, true, 130, "\r\n\r\nReturning To BBS!!", "Call ended by SIGINT\r\n"},
      // A hang-up is a lost line: nothing more is sent on it.
      {SIGHUP, true, 0, "", "Carrier Lost...\r\n"},
      {SIGTERM, false, 143, "", "Call ended by SIGTERM\r\n"},
      {SIGHUP, false, 0, "", "Carrier Lost...\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(end_signal_name(c.sig)) + (c.remote ? " remote" : " local"));
    ConsoleCall call(FixtureCall{.remote = c.remote});
    const auto pcboard_before = call.pcboard_file();
    const auto users_before = call.users_file();
    note_end_signal(c.sig);
    EXPECT_EQ(status_of([&] { read_line(call.io, call.figures, 5); }), c.status);
    EXPECT_EQ(pending_end_signal(), 0) << "taken";
    EXPECT_EQ(notices_of(call), c.notice);
    EXPECT_EQ(call.io.link, nullptr) << "the port closed";
    if (c.remote) {
      EXPECT_EQ(call.caller->gather(200), c.caller_hears);
      EXPECT_TRUE(call.caller->closed());
    }
    EXPECT_EQ(call.pcboard_file(), pcboard_before);
    EXPECT_EQ(call.users_file(), users_before);
  }
}

// Every way a call ends closes the caller's port on its way out, whatever
// it said first, and ends with its status.
TEST(WaysOut, EachClosesThePortAndEndsWithItsStatus) {
  struct Case {
    const char* why;
    std::function<void(ConsoleCall&)> end;
    int status;
  } cases[] = {
      {"quit (return_to_host)", [](ConsoleCall& c) { return_to_host(c.io, c.figures); }, 0},
      {"goodbye", [](ConsoleCall& c) { goodbye(c.io, c.figures, c.texts); }, 0},
      {"time limit",
       [](ConsoleCall& c) {
         c.figures.time_end = c.clock.now() - 61;
         check_time_limit(c.io, c.figures);
       },
       0},
      {"carrier loss", [](ConsoleCall& c) { end_as_carrier_loss(c.io, c.figures); }, 0},
      {"USERS.SYS gone at the bank record",
       [](ConsoleCall& c) {
         std::filesystem::remove(c.dir / "USERS.SYS");
         read_bank_record(c.io, c.host, c.figures);
       },
       99},
      {"PCBOARD.SYS cannot be recreated",
       [](ConsoleCall& c) {
         c.host.host_dir = (c.dir / "gone").string() + "/";
         rewrite_pcboard_sys(c.sysop);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ConsoleCall call(FixtureCall{.remote = true});
    ASSERT_NE(call.io.link, nullptr);
    EXPECT_EQ(status_of([&] { c.end(call); }), c.status);
    EXPECT_EQ(call.io.link, nullptr) << "the port closed";
    call.caller->gather(200);
    EXPECT_TRUE(call.caller->closed());
  }
}

// A keyboard on which nothing is typed; the first time the door looks at
// it (from inside its wait for output) the host's signal comes.
class SignalWhileWaiting : public ScriptedKeyboard {
public:
  std::function<void()> on_first_look;
  bool key_waiting() override {
    if (on_first_look) std::exchange(on_first_look, nullptr)();
    return ScriptedKeyboard::key_waiting();
  }
};

TEST(EndSignals, ASignalWhileOutputWaitsEndsTheCallAtOnce) {
  SignalWhileWaiting keyboard;
  ConsoleCall call(FixtureCall{.remote = true}, &keyboard);
  caller_stops_reading(call);
  std::thread reader;
  keyboard.on_first_look = [&] {
    note_end_signal(SIGTERM);
    // The caller reads again, so the goodbye can leave.
    reader = std::thread([&] { call.caller->wait_for("Returning To BBS!!"); });
  };
  const int64_t started = call.clock.monotonic_ms();
  EXPECT_EQ(status_of([&] { new_line(call.io, call.figures); }), 143);
  reader.join();
  EXPECT_LT(call.clock.monotonic_ms() - started, 1000) << "no stall time waited";
  EXPECT_EQ(call.io.link, nullptr);
  EXPECT_EQ(notices_of(call), "Call ended by SIGTERM\r\n");
}

TEST(StalledCaller, OutputThatStandsStillEndsTheCallAsACarrierLoss) {
  struct Case {
    int stall_minutes;
    int16_t minutes_left;
    int64_t ends_after_s;  // when the carrier loss begins
    std::string why;
  } cases[] = {
      {2, 60, 120, "The caller's output stood still for 120 seconds\r\n"},
      {5, 60, 300, "The caller's output stood still for 300 seconds\r\n"},
      // The time limit comes first (a full minute after the minute left),
      // and a caller who takes no output meets it as a carrier loss.
      {10, 1, 120, "Time limit passed while the caller's output stood still\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ConsoleCall call(FixtureCall{.remote = true, .minutes_left = c.minutes_left});
    call.io.stall_minutes = c.stall_minutes;
    const auto pcboard_before = call.pcboard_file();
    caller_stops_reading(call);
    const int64_t started = call.clock.monotonic_ms();
    EXPECT_EQ(status_of([&] { new_line(call.io, call.figures); }), 0);
    // The carrier-loss ending waits two seconds itself.
    const int64_t waited = call.clock.monotonic_ms() - started - 2000;
    EXPECT_GE(waited, c.ends_after_s * 1000);
    EXPECT_LT(waited, c.ends_after_s * 1000 + 6000);
    EXPECT_EQ(notices_of(call), c.why + "Carrier Lost...\r\n");
    EXPECT_EQ(call.io.link, nullptr) << "the port closed: the node is free";
    EXPECT_EQ(call.pcboard_file(), pcboard_before);
  }
}

TEST(StalledCaller, AFunctionKeyRunsWhileOutputWaitsATypedKeyIsKept) {
  ConsoleCall call(FixtureCall{.remote = true});
  caller_stops_reading(call);
  call.scripted.push(keys::f4);  // page bell: PCBOARD.SYS rewritten at once
  call.scripted.push('y');       // the sysop typing for the caller
  call.scripted.push(keys::f8);  // behind the typed key: waits for a read
  EXPECT_EQ(status_of([&] { new_line(call.io, call.figures); }), 0);
  EXPECT_EQ(load(call.pcboard_file(), pcboard_sys::page_bell), "-1");
  EXPECT_EQ(call.scripted.read_key(), 'y');
  EXPECT_EQ(call.scripted.read_key(), keys::f8);
  EXPECT_NE(notices_of(call).find("stood still"), std::string::npos);
}

// The caller types on and on and never reads: the door's echoes and bells
// meet the stall time-out too, and the door stops taking input meanwhile.
TEST(StalledCaller, ACallerWhoTypesWithoutReadingIsEndedToo) {
  ConsoleCall call(FixtureCall{.remote = true});
  int small = 4096;
  setsockopt(call.io.link->wait_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  constexpr size_t offered = 4 << 20;
  size_t taken = 0;
  std::thread typist([&] {
    const std::string keys(4096, 'x');
    while (taken < offered) {
      ssize_t n = ::send(call.caller->fd(), keys.data(), keys.size(), MSG_NOSIGNAL);
      if (n <= 0) break;  // the door let go of the line
      taken += size_t(n);
    }
  });
  EXPECT_EQ(status_of([&] { read_line(call.io, call.figures, 2); }), 0);
  typist.join();
  EXPECT_LT(taken, offered) << "the door went on reading keys it could not echo";
  EXPECT_NE(notices_of(call).find("The caller's output stood still for 120 seconds"),
            std::string::npos)
      << notices_of(call);
}

}  // namespace
}  // namespace valtren
