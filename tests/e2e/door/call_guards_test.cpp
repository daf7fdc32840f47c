// The call guards of the real door with its clock moved by libfaketime:
// the time limit (a minute after the end, not before), the host's coming
// event cutting a withdrawal, and the caller's line dropping.
#include <gtest/gtest.h>

#include <filesystem>

#include "door_session.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;
const char* libfaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// A door whose clock is the real one moved by what `offset_file` says; the
// test rewrites the file to move the door's clock during the call.
DoorRun moved_clock(const DoorBoard& b, const fs::path& offset_file) {
  DoorRun run = door_run(b);
  run.env.push_back({"LD_PRELOAD", libfaketime});
  run.env.push_back({"FAKETIME_TIMESTAMP_FILE", offset_file.string()});
  run.env.push_back({"FAKETIME_NO_CACHE", "1"});
  run.env.push_back({"FAKETIME_DONT_FAKE_MONOTONIC", "1"});
  return run;
}

// A door whose clock starts at a given local time ("2026-12-12 21:50:00").
DoorRun clock_at(const DoorBoard& b, const std::string& when) {
  DoorRun run = door_run(b);
  run.wrapper = {"faketime", "-f", "@" + when};
  return run;
}

TEST(CallGuards, TheTimeLimitStrikesAFullMinuteAfterTheEnd) {
  DoorBoard b;
  b.set_minutes_left(1);
  b.write();
  fs::path offset = b.dir / "offset";
  write_all(offset, std::string("+0\n"));
  DoorSession s(moved_clock(b, offset));
  ASSERT_TRUE(s.to_menu());
  // 30 seconds past the end: minutes left is still 0 and the call goes on.
  write_all(offset, std::string("+90\n"));
  s.caller.send("x");
  ASSERT_TRUE(s.caller.expect("x"));
  // A minute past the end: the next key finds the time used up.
  write_all(offset, std::string("+121\n"));
  s.caller.send("y");
  ASSERT_TRUE(s.caller.expect("\x1b[1;37;40m\r\nTime Limit Exceeded!!\r\n\r\n\r\n\r\n\r\n"));
  EXPECT_EQ(s.caller.wait_exit(), 0);
  EXPECT_EQ(s.caller.rest(), "") << "nothing after the hang-up";
}

TEST(CallGuards, StoredMinutesBringTheLimitCloser) {
  DoorBoard b;
  b.set_minutes_left(10);
  b.write();
  fs::path offset = b.dir / "offset";
  write_all(offset, std::string("+0\n"));
  DoorSession s(moved_clock(b, offset));
  ASSERT_TRUE(s.to_menu());
  s.command("ST");
  ASSERT_TRUE(s.answer("[L32] ", "5"));
  ASSERT_TRUE(s.pause_to_menu());
  // 5 minutes and a minute's grace later the 10-minute call is over.
  write_all(offset, std::string("+361\n"));
  s.caller.send("x");
  ASSERT_TRUE(s.caller.expect("Time Limit Exceeded!!"));
  EXPECT_EQ(s.caller.wait_exit(), 0);
}

TEST(CallGuards, TheComingEventCutsWhatMayBeWithdrawn) {
  struct Case {
    const char* now;
    const char* event;
    const char* slides;
    int16_t minutes_left;
    std::string shown;
  } cases[] = {
      {"2026-12-12 21:50:00", "22:00", " 0", 5, "[L38]"},             // cut from 30 to 5
      {"2026-12-12 21:58:00", "22:00", " 0", 5, "EVENT NEAR"},        // cut below 1
      {"2026-12-12 21:58:00", "22:00", "-1", 5, "[L39] avail 30 "},   // a sliding event never limits
      {"2026-12-12 23:30:00", "01:00", " 0", 60, "[L39] avail 30 "},  // 90 minutes away: room for all
      {"2026-12-12 23:31:00", "01:00", " 0", 60, "[L38]"},            // 89 minutes away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.now) + " " + c.shown);
    DoorBoard b;
    b.set_minutes_left(c.minutes_left);
    store(b.pcboard, pcboard_sys::event_time, c.event);
    store(b.pcboard, pcboard_sys::event_active, pcboard_sys::on);
    store(b.pcboard, pcboard_sys::event_slides, c.slides);
    b.bank.time_balance = 30;
    b.display_files.push_back({"EVENTG", "EVENT NEAR\r\n"});
    b.write();
    DoorSession s(clock_at(b, c.now));
    ASSERT_TRUE(s.to_menu());
    s.command("WT");
    ASSERT_TRUE(s.caller.expect(c.shown));
    if (c.shown == "[L38]") {
      ASSERT_TRUE(s.answer("[L51] ", ""));
      std::string offered = c.minutes_left == 5 ? "[L39] avail 5 " : "[L39] avail 29 ";
      ASSERT_TRUE(s.caller.expect("\r\n\r\n\r\n" + offered));
      s.caller.send("\r");
    } else if (c.shown == "EVENT NEAR") {
      ASSERT_TRUE(s.answer("[L51] ", ""));
      ASSERT_TRUE(s.caller.expect("\r\n\r\n"));
    } else {
      s.caller.send("\r");
    }
    ASSERT_TRUE(s.caller.expect("[L31] "));
    EXPECT_EQ(s.quit(), 0);
  }
}

TEST(CallGuards, ACallerWhoHangsUpEndsTheCall) {
  for (bool stdio : {false, true}) {
    SCOPED_TRACE(stdio ? "stdio" : "socket");
    DoorBoard b;
    b.write();
    DoorRun run = door_run(b);
    run.stdio = stdio;
    DoorSession s(run);
    ASSERT_TRUE(s.to_menu());
    s.command("ST");
    ASSERT_TRUE(s.caller.expect("[L32] "));
    s.caller.hang_up();
    EXPECT_EQ(s.caller.wait_exit(), 0);
    EXPECT_EQ(s.caller.errors(), "Carrier Lost...\r\n");
    EXPECT_EQ(b.minute_adjust_now(), 0);
  }
}

}  // namespace
}  // namespace valtren::testing
