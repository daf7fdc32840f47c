// The idle guard of the real door, its clock run ten times fast by
// libfaketime: a caller who types nothing at a prompt is warned on a line of
// its own and then let go of as on a lost carrier, the host files as the
// last transaction left them; a caller who types before the end goes on.
// And the option on the command line: taken from 0 to 1440, else refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "door_session.h"
#include "run_program.h"

namespace valtren::testing {
namespace {

const char* libfaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// The door's clocks and its waits run this many times as fast as ours.
constexpr int clock_rate = 10;
// Longer than any step of the idle guard of 2 minutes takes in our time.
constexpr int guard_step_ms = 30000;

const std::string warning =
    "\r\nYou have been idle; the call ends in 1 minute unless you press a key.\r\n";

DoorRun fast_clock(const DoorBoard& b, int idle_minutes) {
  DoorRun run = door_run(b, {"--idle-minutes", std::to_string(idle_minutes)});
  run.env.push_back({"LD_PRELOAD", libfaketime});
  run.env.push_back({"FAKETIME", "+0 x" + std::to_string(clock_rate)});
  return run;
}

long now_ms() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Milliseconds of our time a minute of the door's takes, less the part of
// a second the door's whole-second clock may cut off.
constexpr long door_minute_ms = (60 - 1) * 1000 / clock_rate;

TEST(IdleGuard, ACallerLeftAtAPromptIsWarnedThenLetGoOfAsOnALostCarrier) {
  DoorBoard b;
  b.write();
  DoorSession s(fast_clock(b, 2));
  ASSERT_TRUE(s.to_menu());
  s.command("ST");
  ASSERT_TRUE(s.answer("[L32] ", "5"));
  ASSERT_TRUE(s.pause_to_menu());
  const auto pcboard_after_store = b.pcboard_now();
  const auto users_after_store = b.users_now();
  ASSERT_EQ(b.minute_adjust_now(), -5);

  const long prompt_at = now_ms();
  ASSERT_TRUE(s.caller.expect(warning, guard_step_ms));
  const long warned_at = now_ms();
  EXPECT_EQ(s.caller.skipped(), "") << "nothing redrawn before the warning";
  EXPECT_GE(warned_at - prompt_at, door_minute_ms) << "the warning came before a minute passed";
  EXPECT_EQ(s.caller.wait_exit(guard_step_ms), 0);
  EXPECT_GE(now_ms() - warned_at, door_minute_ms) << "the end came before the minute was up";
  EXPECT_EQ(s.caller.rest(), "") << "nothing after the warning: the line is dropped";
  EXPECT_EQ(s.caller.errors(),
            "The caller typed nothing at a prompt for 2 minutes\r\nCarrier Lost...\r\n");
  EXPECT_EQ(b.pcboard_now(), pcboard_after_store);
  EXPECT_EQ(b.users_now(), users_after_store);
}

TEST(IdleGuard, ACallerWhoTypesBeforeTheEndGoesOn) {
  struct Case {
    const char* why;
    std::string key;
    std::string echo;
  } cases[] = {
      {"a key the answer takes", "T", "T"},
      {"a key the answer refuses (a bell)", "\x01", "\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DoorBoard b;
    b.write();
    DoorSession s(fast_clock(b, 2));
    ASSERT_TRUE(s.to_menu());
    ASSERT_TRUE(s.caller.expect(warning, guard_step_ms));
    s.caller.send(c.key);
    ASSERT_TRUE(s.caller.expect(c.echo));
    // The watch starts again at the key: a new warning a minute on, where
    // the old one would have ended the call.
    ASSERT_TRUE(s.caller.expect(warning, guard_step_ms));
    EXPECT_EQ(s.caller.skipped(), "");
    s.caller.send("\r");
    ASSERT_TRUE(s.caller.expect("[L31] "));
    EXPECT_EQ(s.quit(), 0);
    EXPECT_EQ(s.caller.errors(), "");
  }
}

TEST(IdleGuard, TheOptionTakesNoneOrZeroTo1440Minutes) {
  const std::string door = DoorCaller::door_binary();
  ProgramRun help;
  help.program = door;
  help.args = {"--help"};
  const std::string usage = run_program(help).output;
  EXPECT_NE(usage.find("[--idle-minutes N]"), std::string::npos) << usage;
  EXPECT_NE(usage.find("\n  --idle-minutes N "), std::string::npos) << usage;

  struct Refusal {
    std::vector<std::string> args;
    std::string told;
  } refusals[] = {
      {{"--idle-minutes"}, "--idle-minutes needs a number of minutes from 0 to 1440"},
      {{"--idle-minutes", "1441"},
       "--idle-minutes takes a number of minutes from 0 to 1440, not \"1441\""},
      {{"--idle-minutes=-1"}, "--idle-minutes takes a number of minutes from 0 to 1440, not \"-1\""},
      {{"--idle-minutes", "5m"}, "--idle-minutes takes a number of minutes from 0 to 1440, not \"5m\""},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.told);
    DoorBoard b;
    b.write();
    ProgramRun run;
    run.program = door;
    run.args = {b.host.string(), "YES"};
    run.args.insert(run.args.end(), r.args.begin(), r.args.end());
    run.cwd = b.door;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "valtren: " + r.told + "\n");
  }

  for (const char* minutes : {"0", "1440"}) {
    SCOPED_TRACE(minutes);
    DoorBoard b;
    b.write();
    DoorSession s(door_run(b, {"--idle-minutes", minutes}));
    ASSERT_TRUE(s.to_menu());
    EXPECT_EQ(s.quit(), 0);
  }
}

}  // namespace
}  // namespace valtren::testing
