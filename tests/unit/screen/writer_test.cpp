// The local screen's writer: bytes in, rows, cursor and attributes out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/cell_screen.h"
#include "platform/cp437.h"

namespace valtren {
namespace {

// row_text gives all 80 cells, so the blanks after the last non-blank are cut; for an all-blank
// row find_last_not_of gives npos, npos + 1 wraps to 0 and erase(0) leaves "", which is how the
// cases expect blank rows.
std::string trimmed_row(const CellScreen& s, int row) {
  std::string text = s.row_text(row);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// One expected attribute byte at a screen cell, checked after all of a case's writes.
struct AttrAt {
  int row, col;
  uint8_t attr;
};

// One row of the writer table: the window is set first and the cursor put at its top-left corner
// before the chunks are written.
struct WriterCase {
  const char* why;
  Window window;
  std::vector<std::string> chunks;       // written one after another
  std::map<int, std::string> rows;       // row -> text, trailing blanks cut
  int cursor_row, cursor_col;
  // Left empty by most cases, which then check no attributes at all.
  std::vector<AttrAt> attrs = {};
};

// Windows are top, left, bottom, right, all inclusive: {5, 10, 7, 19} is ten columns wide, so
// "0123456789" fills row 5 exactly and "AB" wraps to column 10 of row 6.
const Window whole{0, 0, 24, 79};
// Rows 23 and 24 are left out, as the status-line test below draws there.
const Window work{0, 0, 22, 79};
// Exactly one row wide, so writing it leaves the cursor just past the right edge, the state the
// after-the-wrap cases start from.
const std::string full_line(80, 'x');

// After a row is filled the cursor is already at the next row's column 0, and a line end that
// follows only counts as the end of that wrapped line: full_line then "\r\ny" leaves y on row 1,
// not row 2. CR keeps that rule alive; any shown character, BS, BEL or broken-off sequence ends
// it. In the colour cases the attribute is background * 16 + foreground, bold adding 0x08 and
// blink 0x80: 1;31 gives 0x0C and 44;33 gives 0x16.
const WriterCase writer_cases[] = {
    {"plain text", whole, {"Hello"}, {{0, "Hello"}}, 0, 5},
    {"CR LF starts the next line", whole, {"ab\r\ncd"}, {{0, "ab"}, {1, "cd"}}, 1, 2},
    {"LF alone also returns to column 0", whole, {"ab\ncd"}, {{0, "ab"}, {1, "cd"}}, 1, 2},
    {"CR alone returns and overwrites", whole, {"abc\rX"}, {{0, "Xbc"}}, 0, 1},
    {"wrap at the right edge", whole, {full_line + "y"}, {{0, full_line}, {1, "y"}}, 1, 1},
    {"CR LF after a wrap does not move down again", whole, {full_line, "\r\ny"},
     {{0, full_line}, {1, "y"}, {2, ""}}, 1, 1},
    {"LF after a wrap does not move down again", whole, {full_line + "\ny"},
     {{1, "y"}, {2, ""}}, 1, 1},
    {"CR CR LF after a wrap still counts as the line's end", whole, {full_line + "\r\r\ny"},
     {{1, "y"}}, 1, 1},
    {"second LF after a wrap moves down", whole, {full_line + "\r\n\r\ny"},
     {{1, ""}, {2, "y"}}, 2, 1},
    {"a character after the wrap ends the rule", whole, {full_line + "a\r\nb"},
     {{1, "a"}, {2, "b"}}, 2, 1},
    {"BS after the wrap ends the rule", whole, {full_line + "\b\ny"}, {{1, ""}, {2, "y"}}, 2, 1},
    {"BEL after the wrap ends the rule", whole, {full_line + "\a\r\ny"}, {{1, ""}, {2, "y"}}, 2, 1},
    {"a broken-off sequence after the wrap ends the rule", whole, {full_line + "\x1b[\ny"},
     {{1, ""}, {2, "y"}}, 2, 1},
    {"wrap at a window's right edge", {5, 10, 7, 19}, {"0123456789AB"},
     {{5, "          0123456789"}, {6, "          AB"}}, 6, 12},
    {"scroll inside the work area", {0, 0, 2, 79}, {"1\r\n2\r\n3\r\n4"},
     {{0, "2"}, {1, "3"}, {2, "4"}}, 2, 1},
    {"scroll at the bottom of a full line", {0, 0, 1, 79}, {"a\r\n" + full_line},
     {{0, full_line}, {1, ""}}, 1, 0},
    {"TAB to the next multiple of 8", whole, {"a\tb\tc"}, {{0, "a       b       c"}}, 0, 17},
    {"TAB counts from the window's left edge", {0, 3, 24, 79}, {"a\tb"},
     {{0, "   a       b"}}, 0, 12},
    {"TAB from column 7 goes to 8", whole, {"1234567\tx"}, {{0, "1234567 x"}}, 0, 9},
    {"TAB past the right edge wraps", whole, {std::string(76, '-') + "\tz"},
     {{0, std::string(76, '-')}, {1, "z"}}, 1, 1},
    {"BS moves back and blanks", whole, {"abc\b"}, {{0, "ab"}}, 0, 2},
    {"BS then text overwrites", whole, {"abc\b\bX"}, {{0, "aX"}}, 0, 2},
    {"BS at column 0 stays", whole, {"\bX"}, {{0, "X"}}, 0, 1},
    {"BS at the window's left edge stays", {0, 10, 24, 79}, {"\b\bX"},
     {{0, "          X"}}, 0, 11},
    {"FF clears the window and homes", whole, {"abc\r\ndef\fg"}, {{0, "g"}, {1, ""}}, 0, 1},
    {"BEL shows nothing", whole, {"a\ab"}, {{0, "ab"}}, 0, 2},
    {"ESC[H homes", whole, {"abc\x1b[HX"}, {{0, "Xbc"}}, 0, 1},
    {"ESC[row;colH", whole, {"\x1b[3;5HX"}, {{2, "    X"}}, 2, 5},
    {"ESC[row;colf", whole, {"\x1b[2;2fX"}, {{1, " X"}}, 1, 2},
    {"ESC[;5H keeps row 1", whole, {"\x1b[;5HX"}, {{0, "    X"}}, 0, 5},
    {"ESC[H is relative to the window", {5, 10, 10, 40}, {"\x1b[2;3HX"},
     {{6, "            X"}}, 6, 13},
    {"ESC[H beyond the window is clamped", {0, 0, 22, 79}, {"\x1b[99;99H"}, {}, 22, 79},
    {"ESC[A up, default 1", whole, {"\x1b[5;5H\x1b[AX"}, {{3, "    X"}}, 3, 5},
    {"ESC[2A up 2", whole, {"\x1b[5;5H\x1b[2AX"}, {{2, "    X"}}, 2, 5},
    {"ESC[0A counts as 1", whole, {"\x1b[5;5H\x1b[0AX"}, {{3, "    X"}}, 3, 5},
    {"ESC[99A stops at the window top", {2, 0, 22, 79}, {"\x1b[5;5H\x1b[99AX"},
     {{2, "    X"}}, 2, 5},
    {"ESC[B down", whole, {"\x1b[3BX"}, {{3, "X"}}, 3, 1},
    {"ESC[B stops at the window bottom", work, {"\x1b[99BX"}, {{22, "X"}}, 22, 1},
    {"ESC[C forward", whole, {"\x1b[4CX"}, {{0, "    X"}}, 0, 5},
    {"ESC[C stops at the right edge", whole, {"\x1b[200C"}, {}, 0, 79},
    {"ESC[D back", whole, {"abcdef\x1b[2DX"}, {{0, "abcdXf"}}, 0, 5},
    {"ESC[D stops at the left edge", whole, {"ab\x1b[9DX"}, {{0, "Xb"}}, 0, 1},
    {"ESC[s and ESC[u", whole, {"\x1b[3;3Hab\x1b[s\x1b[10;10Hcd\x1b[uX"},
     {{2, "  abX"}, {9, "         cd"}}, 2, 5},
    {"ESC[2J clears and homes", whole, {"abc\r\ndef\x1b[2Jg"}, {{0, "g"}, {1, ""}}, 0, 1},
    {"ESC[2J clears only the window", {0, 0, 0, 79}, {"\x1b[2Jq"}, {{0, "q"}}, 0, 1},
    {"ESC[K erases to the end of the line", whole, {"abcdef\x1b[1;3H\x1b[K"}, {{0, "ab"}}, 0, 2},
    {"ESC[K stops at the window's right edge", {0, 0, 24, 3}, {"abcd\x1b[1;2H\x1b[K"},
     {{0, "a"}}, 0, 1},
    {"ESC[m colours", whole, {"\x1b[1;31mR\x1b[0mN\x1b[44;33mY\x1b[5mB\x1b[mD"},
     {{0, "RNYBD"}}, 0, 5,
     {{0, 0, 0x0C}, {0, 1, 0x07}, {0, 2, 0x16}, {0, 3, 0x96}, {0, 4, 0x07}}},
    {"ESC[7m reverses, ESC[8m conceals", whole, {"\x1b[7mR\x1b[0;32;8mC\x1b[1;37;41mW"},
     {{0, "RCW"}}, 0, 3, {{0, 0, 0x70}, {0, 1, 0x00}, {0, 2, 0x4F}}},
    {"ESC[m ignores what ANSI.SYS does not know", whole, {"\x1b[36;4;22mc"}, {{0, "c"}}, 0, 1,
     {{0, 0, 0x03}}},
    {"sequence split over writes", whole, {"\x1b", "[", "1;3", "1mR"}, {{0, "R"}}, 0, 1,
     {{0, 0, 0x0C}}},
    {"position split over writes", whole, {"ab\x1b[2", ";5HX"}, {{0, "ab"}, {1, "    X"}}, 1, 5},
    {"ESC not followed by [ shows the ESC", whole, {"\x1bX"}, {{0, "←X"}}, 0, 2},
    {"unknown sequences are swallowed", whole, {"\x1b[?7hX\x1b[6nY"}, {{0, "XY"}}, 0, 2},
    {"a control byte breaks a sequence off", whole, {"\x1b[1\nX"}, {{1, "X"}}, 1, 1},
    {"other control bytes show their glyph", whole, {"\x01\x03"}, {{0, "☺♥"}}, 0, 2},
};

// Each table row becomes its own test through ValuesIn below.
class WriterTest : public testing::TestWithParam<WriterCase> {};

// Each chunk is written separately, so a sequence split between chunks only works if the writer
// keeps its escape state from one write to the next.
TEST_P(WriterTest, WritesAsExpected) {
  const WriterCase& c = GetParam();
  CellScreen screen;
  screen.set_window(c.window);
  screen.set_cursor(c.window.top, c.window.left);
  for (const std::string& chunk : c.chunks) screen.write(chunk);
  // Only the rows a case lists are compared; every other row goes unchecked.
  for (const auto& [row, text] : c.rows) EXPECT_EQ(trimmed_row(screen, row), text) << "row " << row;
  EXPECT_EQ(screen.cursor_row(), c.cursor_row);
  EXPECT_EQ(screen.cursor_col(), c.cursor_col);
  for (const AttrAt& a : c.attrs)
    EXPECT_EQ(screen.cell(a.row, a.col).attr, a.attr) << "at " << a.row << "," << a.col;
}

// Test names may hold only letters, digits and underscores, so each other character of the case's
// description becomes '_', and the table index is appended to keep two similar descriptions from
// giving the same name.
INSTANTIATE_TEST_SUITE_P(Cases, WriterTest, testing::ValuesIn(writer_cases),
                         [](const testing::TestParamInfo<WriterCase>& case_info) {
                           std::string name;
                           for (const char* p = case_info.param.why; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name + "_" + std::to_string(case_info.index);
                         });

// In the 5-column window at columns 5-9, "12345" fills row 0, "67890" fills row 1, and the wrap
// after it scrolls: row 0 becomes "67890", row 1 turns blank and gets "bcd", while columns 0-4 and
// 10-14 and row 2 keep their A's.
TEST(Writer, ScrollKeepsWhatIsOutsideTheWindow) {
  CellScreen screen;
  for (int r = 0; r < 4; ++r) screen.put_text(r, 0, "AAAAAAAAAAAAAAA", 0x07);
  screen.set_window({0, 5, 1, 9});
  screen.set_attribute(0x1F);
  screen.write_at(0, 5, "1234567890bcd");
  EXPECT_EQ(screen.row_text(0).substr(0, 15), "AAAAA67890AAAAA");
  EXPECT_EQ(screen.row_text(1).substr(0, 15), "AAAAAbcd  AAAAA");
  EXPECT_EQ(screen.row_text(2).substr(0, 15), "AAAAAAAAAAAAAAA");
  // The line scrolled in is blank in the current attribute.
  EXPECT_EQ(screen.cell(1, 9).attr, 0x1F);
  EXPECT_EQ(screen.cell(1, 10).attr, 0x07);
}

// Each coordinate is clamped into the window {2, 10, 4, 20} on its own: (24, 5) becomes (4, 10),
// (3, 79) becomes (3, 20), (-5, -5) becomes (2, 10), and (3, 15), already inside, stays.
TEST(Writer, WriteAtMovesOutsidePositionsIntoTheWindow) {
  struct Case {
    int row, col, want_row, want_col;
  } cases[] = {{0, 0, 2, 10}, {24, 5, 4, 10}, {3, 79, 3, 20}, {3, 15, 3, 15}, {-5, -5, 2, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
    CellScreen screen;
    screen.set_window({2, 10, 4, 20});
    screen.write_at(c.row, c.col, "Z");
    EXPECT_EQ(screen.cell(c.want_row, c.want_col).ch, 'Z');
  }
}

// Only rows 23-24 are blanked, in 0x70; the cursor goes to the window's top-left, packed as 23 *
// 256 + 0, and row 22 and the text at row 0 stay as written.
TEST(Writer, ClearWindowUsesTheCurrentAttributeAndHomes) {
  CellScreen screen;
  screen.write("junk everywhere");
  screen.set_window({23, 0, 24, 79});
  screen.set_attribute(0x70);
  screen.clear_window();
  EXPECT_EQ(screen.cursor(), 23 * 256);
  EXPECT_EQ(screen.cell(24, 79), (Cell{' ', 0x70}));
  EXPECT_EQ(screen.cell(22, 0), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.cell(0, 0).ch, 'j');
}

// The cursor is kept as its packed value (row 0, column 6 after "menu> "), so putting back both
// window and cursor lets "ST" land right after the prompt.
TEST(Writer, StatusLineFrameRestoresWorkArea) {
  // The status-line drawing pattern: keep cursor, draw in rows 23-24,
  // put window and cursor back; work text then continues where it was.
  CellScreen screen;
  screen.set_window({0, 0, 22, 79});
  screen.write("menu> ");
  uint16_t kept = screen.cursor();
  screen.set_attribute(0x70);
  screen.set_window({23, 0, 24, 79});
  screen.clear_window();
  screen.write_at(23, 2, "(Local) - SYSOP - HOME ");
  // The LF after write_at moves to row 24 at the window's left column 0, which is why the second
  // line starts at column 0.
  screen.write("\nG  (12-12-26)");
  screen.set_attribute(0x07);
  screen.set_window({0, 0, 22, 79});
  screen.set_cursor(kept);
  screen.write("ST");
  EXPECT_EQ(trimmed_row(screen, 0), "menu> ST");
  EXPECT_EQ(trimmed_row(screen, 23), "  (Local) - SYSOP - HOME");
  EXPECT_EQ(trimmed_row(screen, 24), "G  (12-12-26)");
  // clear_window filled the status rows in 0x70, so even the last cell, never written, has it.
  EXPECT_EQ(screen.cell(24, 79).attr, 0x70);
}

// The high byte is the row and the low byte the column: 0x0A05 is row 10, column 5, and writing
// two characters makes it 0x0A07.
TEST(Writer, CursorPacksRowAndColumn) {
  CellScreen screen;
  screen.set_cursor(uint16_t{0x0A05});
  EXPECT_EQ(screen.cursor_row(), 10);
  EXPECT_EQ(screen.cursor_col(), 5);
  screen.write("ab");
  EXPECT_EQ(screen.cursor(), 0x0A07);
}

// Only an increase of version() is checked, not by how much it grows per write.
TEST(Writer, BellIsCountedAndVersionGrows) {
  CellScreen screen;
  uint64_t v = screen.version();
  screen.write("\a\a");
  EXPECT_EQ(screen.bell_count(), 2u);
  screen.write("x");
  EXPECT_GT(screen.version(), v);
}

// After the reset "X" is an ordinary character at (0, 0) in the default 0x07; once the kept state
// is put back, "1mY" completes ESC[1;31m and Y lands at (0, 1) in 0x0C.
TEST(Writer, EscapeStateCanBeKeptResetAndPutBack) {
  CellScreen screen;
  screen.write("\x1b[1;3");  // half a colour sequence
  AnsiState kept = screen.ansi_state();
  EXPECT_FALSE(kept.idle());
  screen.reset_ansi_state();
  screen.write("X");  // an ordinary character, not the end of the sequence
  EXPECT_EQ(screen.cell(0, 0), (Cell{'X', 0x07}));
  screen.set_ansi_state(kept);
  screen.write("1mY");
  EXPECT_EQ(screen.cell(0, 1), (Cell{'Y', 0x0C}));
}

// ESC[4;4H is 1-based, so the saved position is row 3, column 3; the reset drops the dangling
// "\x1b[" but not that saved position, which ESC[u then uses.
TEST(Writer, ResetKeepsThePositionSavedByEscS) {
  CellScreen screen;
  screen.write("\x1b[4;4H\x1b[s\x1b[");
  screen.reset_ansi_state();
  screen.write("\x1b[uQ");
  EXPECT_EQ(screen.cell(3, 3).ch, 'Q');
}

// text_dump turns each cell's byte into its UTF-8 glyph and ends each of the 25 rows with '\n'.
// attr_dump gives two hex digits per cell plus one separator per row, 160 + 1 = 161 characters, so
// row 1 starts at offset 161 and the total is 25 * 161; the fourth cell of row 0 was never written
// and keeps 0x07.
TEST(Dumps, TextIsUtf8AndAttributesHex) {
  CellScreen screen;
  screen.put_text(0, 0, "\xC9\xCD\xBB", 0x1F);
  screen.put_text(1, 0, "\xB0\xB1\xB2\xDB \x82t\x82", 0x4E);
  std::string text = screen.text_dump();
  EXPECT_EQ(text.substr(0, text.find('\n')), "╔═╗" + std::string(77, ' '));
  EXPECT_EQ(trimmed_row(screen, 1), "░▒▓█ été");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  std::string attrs = screen.attr_dump();
  EXPECT_EQ(attrs.substr(0, 8), "1F1F1F07");
  EXPECT_EQ(attrs.substr(161, 4), "4E4E");
  EXPECT_EQ(attrs.size(), 25u * 161u);
}

// Byte 0 is left out of the round trip; only bytes 1-255 are checked.
TEST(Cp437, RoundTripsEveryGlyph) {
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b);
  }
  EXPECT_EQ(utf8_to_cp437("╔═╗ é\n"), "\xC9\xCD\xBB \x82\n");
  // A character with no byte in the table becomes '?'.
  EXPECT_EQ(utf8_to_cp437("€"), "?");
}

}  // namespace
}  // namespace valtren
