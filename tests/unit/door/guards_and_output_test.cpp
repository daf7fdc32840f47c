// The time-limit arithmetic, the output writers' duties to the caller's
// line (purging typed-ahead keys, nothing sent in local mode) and texts
// longer than the old formatting buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "door/call_guards.h"
#include "door/door_port.h"
#include "door/time_limit.h"
#include "door/caller_output.h"
#include "door/door_main.h"
#include "door/macros.h"
#include "door/prompt_text.h"
#include "in_process.h"

namespace valtren::testing {
namespace {

TEST(TimeLimit, MinutesLeftTruncateTowardZeroPlusTheAdjustment) {
  struct Case {
    int64_t seconds_to_end;
    int16_t adjust;
    int16_t minutes;
    int64_t next_change_ms;
  } cases[] = {
      {3600, 0, 60, 1000},   // one second on, 3599 s give 59
      {3599, 0, 59, 60000},
      {61, 0, 1, 2000},
      {0, 0, 0, 60000},      // the end itself: a whole minute of grace
      {-30, 0, 0, 30000},    // 30 s past: still 0, the call goes on
      {-59, 0, 0, 1000},
      {-60, 0, -1, 60000},   // a full minute past: the limit strikes
      {600, -5, 5, 1000},    // 5 minutes stored: the limit comes 5 minutes sooner
      {10LL * 365 * 86400, 0, static_cast<int16_t>(10LL * 365 * 1440), 1000},  // 16-bit as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds_to_end);
    InProcessDoor door;
    door.figures.time_end = 5'000'000'000LL + c.seconds_to_end;  // after 2038: 64-bit seconds
    door.figures.minutes_adjust = c.adjust;
    EXPECT_EQ(minutes_left_at(door.figures, 5'000'000'000LL), c.minutes);
    EXPECT_EQ(ms_until_minute_change(door.figures, 5'000'000'000LL), c.next_change_ms);
  }
}

TEST(TimeLimit, EndsTheCallOnceWithItsMessageAndClosesTheLine) {
  InProcessDoor door;
  door.connect_caller();
  door.figures.time_end = door.clock.now() - 30;
  check_time_limit(door.io, door.figures);
  EXPECT_EQ(door.figures.minutes_left, 0);
  door.clock.advance(30);
  try {
    check_time_limit(door.io, door.figures);
    FAIL() << "the call should have ended";
  } catch (const CallEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_EQ(door.io.link, nullptr) << "the port is closed before the end";
  EXPECT_EQ(door.caller_received(), "\x1b[1;37;40m\r\nTime Limit Exceeded!!\r\n\r\n\r\n\r\n\r\n");
  check_time_limit(door.io, door.figures);  // once reported, the guard stays quiet
}

TEST(Output, LineEndsThrowAwayKeysTypedAhead) {
  InProcessDoor door;
  door.connect_caller();
  door.caller_types("zz");
  new_line(door.io, door.figures);
  EXPECT_EQ(receive_byte(door.io), 0);
  EXPECT_EQ(door.caller_received(), "\r\n");
}

TEST(Output, LocalModeSendsNothingAndShowsEverything) {
  InProcessDoor door;
  door.connect_caller();
  door.io.local_mode = true;
  say(door.io, "@X0EHi\n");
  new_line(door.io, door.figures);
  send_raw(door.io, door.figures, "x");
  EXPECT_EQ(door.caller_received(), "");
  EXPECT_EQ(door.screen_row(0), "Hi");
  EXPECT_EQ(door.screen.cell(0, 0).attr, 0x0E);
  EXPECT_EQ(door.screen_row(2), "x");
}

TEST(Output, TheLocalScreenGetsTheCharactersUnchanged) {
  InProcessDoor door;
  door.connect_caller();
  say(door.io, "A\n\nB");
  EXPECT_EQ(door.caller_received(), "A\r\nB");
  EXPECT_EQ(door.screen_row(0), "A");
  EXPECT_EQ(door.screen_row(1), "");
  EXPECT_EQ(door.screen_row(2), "B");
}

TEST(Output, TextsLongerThanTheOldBufferAreShownWhole) {
  InProcessDoor door;
  door.connect_caller();
  std::string long_text(600, 'w');
  long_text += "@FIRST@%s%d";
  door.host.call.first_name = "ANN";
  sayf(door.io, "<%s>", long_text.c_str());
  EXPECT_EQ(door.caller_received(), "<" + std::string(600, 'w') + "Ann%s%d>");
}

// The caller's terminal may be VT-style, which does not home on a clear;
// the local screen, an ANSI.SYS one, homes on the clear itself and is left
// exactly as the clear alone leaves it, status lines and all.
TEST(Output, ClearScreenHomesTheCallersCursorAndLeavesTheLocalScreenAsTheClearDoes) {
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "colour" : "no colour");
    InProcessDoor door;
    door.connect_caller();
    door.io.ansi_mode = ansi;
    CellScreen clear_alone;
    for (CellScreen* screen : {&door.screen, &clear_alone}) {
      screen->write_at(23, 0, "status line");
      screen->set_window({.top = 0, .left = 0, .bottom = 22, .right = 79});
      screen->write("some text\r\n\x1b[5;10Hmore");
    }
    clear_screen(door.io);
    EXPECT_EQ(door.caller_received(), ansi ? "\x1b[40m\x1b[2J\x1b[H" : "");
    if (ansi) clear_alone.write("\x1b[40m\x1b[2J");
    for (int row = 0; row < CellScreen::rows; ++row)
      for (int col = 0; col < CellScreen::cols; ++col)
        ASSERT_EQ(door.screen.cell(row, col), clear_alone.cell(row, col)) << row << "," << col;
    EXPECT_EQ(door.screen.cursor(), clear_alone.cursor());
    EXPECT_EQ(door.screen.attribute(), clear_alone.attribute());
    EXPECT_EQ(door.screen_row(23), "status line");
  }
}

TEST(PromptLines, EachEntryIsA79CharacterReadLessItsLastCharacter) {
  struct Case {
    std::string text;
    std::vector<std::string> entries;  // the first entries; the rest must be empty
  } cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", ""}},                                  // no line end: the last character goes
      {std::string(78, 'x') + "\nb\n", {std::string(78, 'x'), "b"}},
      {std::string(79, 'x') + "\nb\n", {std::string(78, 'x'), "", "b"}},
      {std::string(200, 'x') + "\n", {std::string(78, 'x'), std::string(78, 'x'), std::string(42, 'x')}},
      {"\n\nc\n", {"", "", "c"}},
      {std::string("ab\0cd\nx\n", 8), {"ab", "x"}},       // a zero byte ends the line as shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 10));
    InProcessDoor door;
    load_prompt_lines(door.texts, c.text);
    for (int k = 1; k <= 53; ++k) {
      std::string expected = k <= int(c.entries.size()) ? c.entries[k - 1] : "";
      EXPECT_EQ(prompt_line(door.texts, PromptLine(k)), expected) << "line " << k;
    }
  }
}

TEST(PromptLines, LinesAfterThe53rdAreIgnored) {
  InProcessDoor door;
  std::string text;
  for (int k = 1; k <= 60; ++k) text += "line" + std::to_string(k) + "\n";
  load_prompt_lines(door.texts, text);
  EXPECT_EQ(prompt_line(door.texts, PromptLine::goodbye), "line53");
  EXPECT_EQ(prompt_line(door.texts, PromptLine(54)), "");
}

TEST(StartUpPieces, HostDirectoryGetsItsSeparator) {
  struct Case {
    const char* argument;
    const char* host_dir;
  } cases[] = {
      {"C:\\PCB", "C:\\PCB\\"}, {"C:\\PCB\\", "C:\\PCB\\"}, {"", "\\"},
      {"/srv/bbs", "/srv/bbs/"}, {"/srv/bbs/", "/srv/bbs/"}, {"C:", "C:\\"},
      {"host", "host/"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_dir_from_argument(c.argument), c.host_dir) << c.argument;
}

TEST(StartUpPieces, TheEventTimeIsReadAsTwoNumbers) {
  struct Case {
    const char* text;
    int16_t minute;
  } cases[] = {{"22:00", 1320}, {"04:30", 270}, {" 1: 5", 65}, {"xx:yy", 0}, {"1x:30", 90}};
  for (const Case& c : cases) {
    InProcessDoor door;
    store(door.host.pcboard_sys, pcboard_sys::event_time, c.text);
    EXPECT_EQ(event_minute_of(door.host), c.minute) << c.text;
  }
}

TEST(Macros, FirstNameIsCapitalised) {
  EXPECT_EQ(capitalised_first_name("JOHN"), "John");
  EXPECT_EQ(capitalised_first_name("McDONALD"), "Mcdonald");
  EXPECT_EQ(capitalised_first_name("o'BRIEN"), "O'brien");
  EXPECT_EQ(capitalised_first_name("1ST"), "1st");
  EXPECT_EQ(capitalised_first_name(""), "");
}

}  // namespace
}  // namespace valtren::testing
