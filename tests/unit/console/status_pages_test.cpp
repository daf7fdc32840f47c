// The four status pages as 80-column text and attributes, drawn from a
// fixture caller, and the day-number dates of the user-details page.
#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"
#include "door/status_lines.h"
#include "door/status_view.h"
#include "platform/cell_screen.h"

namespace valtren {
namespace {

// Builds one fixed caller view and checks that draw_status_view paints the chosen page exactly
// into screen rows 23 and 24. It also checks that drawing leaves the work window, its text and the
// cursor as they were. Parameterized cases cover pages 0 to 3. Separate tests cover a local
// non-ANSI caller with a negative node, a half-sent escape sequence, figures too wide for their
// places, a three-digit node, and the same drawing reached from host files through
// draw_status_lines. The password mask and day-number dates are checked on their own. Every test
// builds its own CellScreen, so no screen state passes from one test to the next.
StatusView fixture_view() {
  StatusView v;
  v.speed = "2400";
  v.full_name = "JOHN Q CALLER";
  v.city = "SPRINGFIELD, IL";
  v.logon_time = "14:05";
  v.node = 3;
  v.minutes_on_today = 12;
  v.sysop_flag = 'X';
  v.ansi_mode = true;
  v.today_month = 12;
  v.today_day = 12;
  v.today_year = 126;  // 2026
  v.times_on = 42;
  v.last_conference = 7;
  v.security = 20;
  v.minutes_left = 57;
  v.now_hour = 14;
  v.now_minute = 30;
  v.business_phone = "217-555-0100";
  v.home_phone = "217-555-0199";
  v.registration_expires = 45688;  // 1 February 2025
  v.password = "SECRET";
  v.user_comment = "LIKES FILES";
  v.sysop_comment = "PAID UNTIL JAN";
  v.messages_left = 1234;
  v.files_uploaded = 56;
  v.bytes_uploaded = 9876543;
  v.messages_read = 4321;
  v.files_downloaded = 78;
  v.bytes_downloaded = 123456789;
  return v;
}

// One page number with the exact 80-character texts expected on rows 23 and 24, trailing blanks
// included.
struct PageCase {
  int page;
  const char* row23;
  const char* row24;
};

class StatusPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(StatusPage, RowsAndAttributes) {
  const PageCase& c = GetParam();
  CellScreen screen;
  // The work window spans rows 0 to 22 and all 80 columns, so the two status rows lie outside it
  // and drawing them must not change this window.
  screen.set_window(Window{0, 0, 22, 79});
  screen.write("work area text");
  screen.set_attribute(0x1E);
  // The cursor is read after the work text is written, giving the position the status draw must
  // return to.
  const uint16_t cursor = screen.cursor();

  draw_status_view(screen, fixture_view(), c.page);

  EXPECT_EQ(screen.row_text(23), c.row23);
  EXPECT_EQ(screen.row_text(24), c.row24);
  // Every cell of both status rows is checked: the first two columns of row 23 carry the node
  // number in attribute 0x4E, and every other cell 0x70.
  for (int row = 23; row <= 24; ++row)
    for (int col = 0; col < 80; ++col) {
      SCOPED_TRACE(::testing::Message() << "row " << row << " col " << col);
      const bool node = row == 23 && col < 2;
      EXPECT_EQ(screen.cell(row, col).attr, node ? 0x4E : 0x70);
    }
  // The work area is untouched, its window back, the attribute the work
  // text's, and the cursor where it was.
  EXPECT_EQ(screen.row_text(0).substr(0, 14), "work area text");
  EXPECT_EQ(screen.window(), (Window{0, 0, 22, 79}));
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(screen.cursor(), cursor);
}

// Page 0 shows the node, speed and caller, then the time figures, with row 24 opening with G for
// an ANSI caller. Page 1 is a key legend, page 2 phones, expiry date and the masked password, and
// page 3 message and transfer counts. The expiry day number 45688 from the fixture shows as
// 02-01-25.
INSTANTIATE_TEST_SUITE_P(
    Pages, StatusPage,
    ::testing::Values(
        PageCase{0,
                 "3 (2400) - JOHN Q CALLER - SPRINGFIELD, IL                             12X14:05 ",
                 "G  (12-12-26)    Times On=42   Sec=(7    )=20   ALT-H=Help [Morlix]    57 14:30 "},
        PageCase{1,
                 "3 Alt->            N=Next X=Dos                    F1/F2=Time F9/F10=Security   ",
                 "           2=LkOut        4=Bell 5=Shell 6=Reg 7=Alarm 8=HngUp          10=Chat "},
        // The password shows as one asterisk per character.
        PageCase{2,
                 "3  217-555-0100  / 217-555-0199   E/D: 02-01-25  P/W: ******                    ",
                 "  C1: LIKES FILES                     C2: PAID UNTIL JAN                        "},
        PageCase{3,
                 "3 Msgs Left:   1234  Files U/L:     56  Bytes U/L:       9876543                ",
                 "  Msgs Read:   4321  Files D/L:     78  Bytes D/L:     123456789                "}));

// With ansi_mode off, row 24 opens with N instead of G. Node -2 fills both node columns itself, so
// no blank follows it. A blank sysop flag leaves a blank after the 12, year 100 shows as 00, and
// month, day, hour and minute are zero-padded to two digits.
TEST(StatusPageMain, PlainCallerLocalNegativeNodeAndYearAfter1999) {
  StatusView v = fixture_view();
  v.ansi_mode = false;
  v.speed = "Local";
  v.node = -2;
  v.sysop_flag = ' ';
  v.today_year = 100;  // 2000 shows as 00
  v.today_month = 1;
  v.today_day = 5;
  v.now_hour = 9;
  v.now_minute = 3;
  CellScreen screen;
  draw_status_view(screen, v, 0);
  EXPECT_EQ(screen.row_text(23),
            "-2(Local) - JOHN Q CALLER - SPRINGFIELD, IL                            12 14:05 ");
  EXPECT_EQ(screen.row_text(24),
            "N  (01-05-00)    Times On=42   Sec=(7    )=20   ALT-H=Help [Morlix]    57 09:03 ");
}

// ESC and [ leave the screen part-way into an escape sequence; the status text must not be taken
// as the rest of that sequence.
TEST(StatusPageMain, HalfSentEscapeSequenceNeitherEatsNorLosesTheText) {
  CellScreen screen;
  screen.set_window(Window{0, 0, 22, 79});
  screen.write("\x1b[");  // the caller's sequence, not yet complete
  draw_status_view(screen, fixture_view(), 0);
  EXPECT_EQ(screen.row_text(23).substr(0, 8), "3 (2400)");
  // 1;1H completes a cursor move to row 1, column 1 counted from one, so the asterisk lands at row
  // 0, column 0 of the work window.
  screen.write("1;1H*");  // the rest of it still acts
  EXPECT_EQ(screen.row_text(0).substr(0, 1), "*");
}

// Figures wider than their place: the row is cut at its end, never wrapped,
// so the status window does not scroll and row 23 stays whole.
TEST(StatusPageMain, WideFiguresAreCutAtTheRowsEnd) {
  // Row 23 holds none of the widened figures, so it must match the ordinary page 0 text in every
  // case.
  const std::string row23 =
      "3 (2400) - JOHN Q CALLER - SPRINGFIELD, IL                             12X14:05 ";
  // Times-on is written left-justified in four columns and a blank, and minutes left
  // right-justified in four after two blanks. So 65535 or 32767 each push the row one column past
  // its trailing blank. Both together push it two, cutting the clock's last digit, and at -32768
  // the level and minutes together push the whole clock off the row.
  struct Case {
    const char* why;
    uint16_t times_on;
    int16_t minutes_left;
    int16_t security;
    uint16_t last_conference;
    const char* row24;
  } cases[] = {
      {"five-digit times on fills the row to its last column", 65535, 57, 20, 7,
       "G  (12-12-26)    Times On=65535 Sec=(7    )=20   ALT-H=Help [Morlix]    57 14:30"},
      {"five-digit minutes left fills the row too", 42, 32767, 20, 7,
       "G  (12-12-26)    Times On=42   Sec=(7    )=20   ALT-H=Help [Morlix]  32767 14:30"},
      {"both: the clock loses its last digit", 65535, 32767, 20, 7,
       "G  (12-12-26)    Times On=65535 Sec=(7    )=20   ALT-H=Help [Morlix]  32767 14:3"},
      {"every figure at its widest", 65535, -32768, -32768, 65535,
       "G  (12-12-26)    Times On=65535 Sec=(65535)=-32768  ALT-H=Help [Morlix]  -32768 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    StatusView v = fixture_view();
    v.times_on = c.times_on;
    v.minutes_left = c.minutes_left;
    v.security = c.security;
    v.last_conference = c.last_conference;
    CellScreen screen;
    screen.set_window(Window{0, 0, 22, 79});
    screen.write("first work row");
    draw_status_view(screen, v, 0);
    // Row 22 must stay blank and row 0 keep its text, which would not hold if the overlong row 24
    // wrapped and scrolled.
    EXPECT_EQ(screen.row_text(23), row23);
    EXPECT_EQ(screen.row_text(24), c.row24);
    EXPECT_EQ(screen.row_text(22), std::string(80, ' '));
    EXPECT_EQ(screen.row_text(0).substr(0, 14), "first work row");
  }
}

// Node 200 shows as 200, in the node's colour, and each page's own text
// follows it instead of covering its last digit.
TEST(StatusPages, ThreeDigitNodeOnEveryPage) {
  // With node 200 the node takes three columns instead of two, and each row is still exactly 80
  // characters.
  struct Case {
    int page;
    const char* row23;
    const char* row24;
  } cases[] = {
      {0, "200(2400) - JOHN Q CALLER - SPRINGFIELD, IL                            12X14:05 ",
       "G  (12-12-26)    Times On=42   Sec=(7    )=20   ALT-H=Help [Morlix]    57 14:30 "},
      {1, "200Alt->            N=Next X=Dos                    F1/F2=Time F9/F10=Security  ",
       "           2=LkOut        4=Bell 5=Shell 6=Reg 7=Alarm 8=HngUp          10=Chat "},
      {2, "200 217-555-0100  / 217-555-0199   E/D: 02-01-25  P/W: ******                   ",
       "  C1: LIKES FILES                     C2: PAID UNTIL JAN                        "},
      {3, "200Msgs Left:   1234  Files U/L:     56  Bytes U/L:       9876543               ",
       "  Msgs Read:   4321  Files D/L:     78  Bytes D/L:     123456789                "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    StatusView v = fixture_view();
    v.node = 200;
    CellScreen screen;
    draw_status_view(screen, v, c.page);
    EXPECT_EQ(screen.row_text(23), c.row23);
    EXPECT_EQ(screen.row_text(24), c.row24);
    // Columns 0 to 2 carry the node attribute 0x4E, and column 3, where the page text begins, the
    // status attribute 0x70.
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(screen.cell(23, col).attr, col < 3 ? 0x4E : 0x70) << col;
  }
}

// The door's node byte from PCBOARD.SYS reaches the status line unsigned,
// and the first row survives a five-digit times-on and minutes-left.
TEST(StatusLinesOfACall, NodeByteAbove127AndWideFiguresFromTheHostFiles) {
  // The host files go through the same readers a real call uses. read_host_files loads both files
  // before parse_pcboard_sys works from them, and minutes_left is set after parsing, just before
  // the draw.
  testing::ConsoleCall call;
  auto pcboard = testing::fixture_pcboard_sys({});
  // 200 is above 127, so a node byte read as signed would show as a negative number; the row must
  // start with 200.
  store(pcboard, pcboard_sys::node_number, 200);
  auto users = testing::fixture_users_sys();
  store(testing::user_record_of(users), users_sys_record::times_on, 54321);
  testing::write_file(call.dir / "PCBOARD.SYS", pcboard);
  testing::write_file(call.dir / "USERS.SYS", users);
  read_host_files(call.io, call.host);
  parse_pcboard_sys(call.io, call.host, call.figures);
  call.figures.minutes_left = 12345;
  draw_status_lines(call.io, call.host, call.figures, call.console);
  // rfind with position 0 is a prefix test: it returns 0 only if the row starts with that text.
  EXPECT_EQ(call.screen.row_text(23).rfind("200(Local) - DANA SCHAEFER - SPRINGFIELD, IL ", 0), 0u)
      << call.screen.row_text(23);
  const std::string row24 = call.screen.row_text(24);
  EXPECT_NE(row24.find("Times On=54321 Sec="), std::string::npos) << row24;
  EXPECT_NE(row24.find("[Morlix]  12345 "), std::string::npos) << row24;
}

// The mask keeps the length, masks blanks like any other character and leaves an empty password
// empty.
TEST(PasswordMask, OneAsteriskPerCharacter) {
  EXPECT_EQ(masked(""), "");
  EXPECT_EQ(masked("A B"), "***");
  EXPECT_EQ(masked("SECRET123456"), "************");
}

// Day numbers count from 31 December 1899 (day 1 = 1 January 1900 in the
// host's reckoning, which takes 1900 for a leap year).
TEST(DayNumberToDate, Table) {
  // Day 0 means no date and shows as zeros. The year is printed in two digits, so 36524 ends in 99
  // and the next day in 00. The pair 45350 and 45351 checks that the leap day is counted before
  // March, and 65535, the largest uint16_t, still converts.
  struct Case {
    uint16_t day;
    const char* text;
    const char* why;
  } cases[] = {
      {0, "00-00-00", "no date"},
      {45305, "01-15-24", "a January date shows month 01"},
      {45350, "02-29-24", "leap day"},
      {45351, "03-01-24", "after the leap day"},
      {45716, "03-01-25", "1 March of an ordinary year"},
      {46021, "12-31-25", "last day of an ordinary year"},
      {36524, "12-31-99", "last day of 1999"},
      {36525, "01-01-00", "1 January of a leap year (2000), not 00-00-00"},
      {45292, "01-02-24", "2 January 2024"},
      {45291, "01-01-24", "1 January 2024"},
      {46367, "12-12-26", "a recent date"},
      {366, "01-01-01", "1 January 1901"},
      {65535, "06-05-79", "the largest day number"},
  };
  // Each failure reports both the case's reason and its day number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(day_number_to_date(c.day), c.text) << c.day;
  }
}

}  // namespace
}  // namespace valtren
