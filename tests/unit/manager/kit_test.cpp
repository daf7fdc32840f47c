// The window kit drawn into a CellScreen: frames, titles, shadows, covered
// cells given back on close, handles, strings, fields and the key read.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "kit_fixture.h"
#include "manager/manager_state.h"
#include "platform/end_signals.h"

namespace valtren {
namespace {

using testing::KitFixture;

// Builds a run of a piece that may be several bytes long, such as the UTF-8 frame line of a row
// dump, which std::string(count, ch) cannot repeat.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Fills the screen with a pattern so that restoring can be seen.
void paint_background(CellScreen& screen) {
  // Each cell gets a letter from (r + c) % 26 and attribute 0x1E, so neighbouring cells differ and
  // any cell not given back shows in a dump. 0x1E is also what the shadow test expects beside the
  // shadow.
  for (int r = 0; r < CellScreen::rows; ++r)
    for (int c = 0; c < CellScreen::cols; ++c)
      screen.set_cell(r, c, Cell{static_cast<uint8_t>('a' + (r + c) % 26), 0x1E});
}

TEST(WindowKit, DoubleFrameWithCentredTitle) {
  KitFixture f;
  ASSERT_TRUE(f.kit.define_window(1, WindowSpec{0, 0, 79, 24, 0x1F, 0x1F, frame_style::double_lines,
                                                false, OpenEffect::instant}));
  f.kit.set_title(1, " PCB-Valtren System Manager ", TitlePlace::centre, TitleBrackets::double_bars,
                  0x1E);
  f.kit.open_window(1);

  EXPECT_EQ(f.row(0), "╔════════════════════════╣ PCB-Valtren System Manager ╠════════════════════════╗");
  EXPECT_EQ(f.row(12), "║" + std::string(78, ' ') + "║");
  EXPECT_EQ(f.row(24), "╚" + repeat("═", 78) + "╝");
  // The title and its two brackets take 30 of the 78 inner columns, leaving 48 split as 24 on each
  // side. That puts the corner at 0, lines at 1 to 24, a bracket at 25, the title at 26 to 53 and
  // the other bracket at 54.
  EXPECT_EQ(f.cells(0, 25, 1), "\xB9");
  EXPECT_EQ(f.cells(0, 54, 1), "\xCC");
  EXPECT_EQ(f.attr(0, 0), 0x1F);   // frame
  EXPECT_EQ(f.attr(0, 25), 0x1F);  // bracket in the frame's colour
  EXPECT_EQ(f.attr(0, 26), 0x1E);  // title text
  EXPECT_EQ(f.attr(0, 53), 0x1E);
  EXPECT_EQ(f.attr(12, 40), 0x1F);  // inside
}

TEST(WindowKit, StyleTwoFrameWithLeftTitleAndShadow) {
  KitFixture f;
  paint_background(f.screen);
  const int h = f.kit.first_free_handle();
  ASSERT_EQ(h, 1);
  f.kit.define_window(h, WindowSpec{3, 2, 78, 7, 0x4F, 0x4F,
                                    frame_style::single_vertical_double_horizontal, true,
                                    OpenEffect::explode});
  f.kit.set_title(h, " File Name(s) and Path(s) ", TitlePlace::left, TitleBrackets::double_bars,
                  0x4F);
  f.kit.set_shadow_color(0x08);
  f.kit.open_window(h);

  // cells gives the raw CP437 bytes rather than row's mapped text. The left title's bracket sits
  // at column 5, two columns in from the corner at 3, and its text starts at 6.
  EXPECT_EQ(f.cells(2, 3, 4), "\xD5\xCD\xB9 ");
  EXPECT_EQ(f.cells(2, 5, 28), "\xB9 File Name(s) and Path(s) \xCC");
  EXPECT_EQ(f.cells(2, 78, 1), "\xB8");
  EXPECT_EQ(f.cells(3, 3, 1), "\xB3");
  EXPECT_EQ(f.cells(3, 78, 1), "\xB3");
  EXPECT_EQ(f.cells(7, 3, 2), "\xD4\xCD");
  EXPECT_EQ(f.cells(7, 78, 1), "\xBE");
  EXPECT_EQ(f.attr(4, 40), 0x4F);
  // The shadow: two columns at the right from one row down, one row below
  // from two columns in; the characters under it stay.
  for (int r = 3; r <= 8; ++r) {
    SCOPED_TRACE(r);
    // The window's right edge is column 78, so of the two shadow columns only 79 lies on the
    // 80-column screen, and it alone is checked.
    EXPECT_EQ(f.attr(r, 79), 0x08);
    EXPECT_EQ(f.screen.cell(r, 79).ch, 'a' + (r + 79) % 26);
  }
  EXPECT_EQ(f.attr(2, 79), 0x1E);  // beside the top row: no shadow
  for (int c = 5; c <= 79; ++c) EXPECT_EQ(f.attr(8, c), 0x08) << c;
  EXPECT_EQ(f.attr(8, 4), 0x1E);
  EXPECT_EQ(f.attr(8, 3), 0x1E);
  EXPECT_EQ(f.attr(9, 40), 0x1E);
}

TEST(WindowKit, ClosingInReverseOrderGivesTheScreenBack) {
  KitFixture f;
  paint_background(f.screen);
  f.screen.set_cursor(5, 7);
  const std::string text = f.screen.text_dump();
  const std::string attrs = f.screen.attr_dump();

  f.kit.define_window(1, WindowSpec{10, 5, 50, 15, 0x1F, 0x1F, frame_style::double_lines, true,
                                    OpenEffect::roll_down});
  f.kit.open_window(1);
  // Window 2 overlaps window 1 at columns 30 to 50, rows 10 to 15, so closing it must give back
  // window 1's cells and shadow, not the background under them.
  const std::string with_one = f.screen.text_dump() + f.screen.attr_dump();
  f.kit.define_window(2, WindowSpec{30, 10, 79, 24, 0x4F, 0x4F,
                                    frame_style::single_vertical_double_horizontal, true,
                                    OpenEffect::explode});
  f.kit.open_window(2);
  EXPECT_NE(f.screen.text_dump() + f.screen.attr_dump(), with_one);

  f.kit.close_window(2);
  EXPECT_EQ(f.screen.text_dump() + f.screen.attr_dump(), with_one);
  f.kit.close_window(1);
  EXPECT_EQ(f.screen.text_dump(), text);
  EXPECT_EQ(f.screen.attr_dump(), attrs);
}

TEST(WindowKit, HandlesAreReusedAfterCloseAndRedefiningChangesNothing) {
  KitFixture f;
  EXPECT_EQ(f.kit.first_free_handle(), 1);
  ASSERT_TRUE(f.kit.define_window(1, WindowSpec{0, 0, 79, 24}));
  ASSERT_TRUE(f.kit.define_window(2, WindowSpec{25, 10, 54, 15}));
  EXPECT_EQ(f.kit.first_free_handle(), 3);
  EXPECT_FALSE(f.kit.define_window(2, WindowSpec{0, 0, 10, 5}));
  // Inner sizes leave out the frame: columns 26 to 53 are 28 wide, and rows 11 to 14 are 4 high.
  EXPECT_EQ(f.kit.inner_width(2), 28);  // still the first definition
  EXPECT_EQ(f.kit.inner_height(2), 4);
  ASSERT_TRUE(f.kit.define_window(3, WindowSpec{3, 2, 78, 7}));
  f.kit.open_window(3);
  f.kit.close_window(3);
  // Closing undefines the handle, so 3 is the first free handle again.
  EXPECT_FALSE(f.kit.is_defined(3));
  EXPECT_EQ(f.kit.first_free_handle(), 3);
  EXPECT_FALSE(f.kit.define_window(0, WindowSpec{}));  // the whole screen
}

TEST(WindowKit, OpeningAnOpenWindowDrawsItAgainWithoutSavingAgain) {
  KitFixture f;
  paint_background(f.screen);
  const std::string text = f.screen.text_dump();
  f.kit.define_window(2, WindowSpec{25, 10, 54, 15, 0x0E, 0x0E});
  f.kit.open_window(2);
  f.kit.put_string(2, 0, 0, "menu text");
  // The second open clears the inside again, wiping "menu text", but keeps what the first open
  // saved. The close below therefore restores the painted background, not a copy of the window.
  f.kit.open_window(2);
  EXPECT_EQ(f.cells(11, 26, 9), std::string(9, ' '));
  f.kit.close_window(2);
  EXPECT_EQ(f.screen.text_dump(), text);
}

TEST(WindowKit, StringsAndFieldsArePlacedInsideTheFrameAndClipped) {
  KitFixture f;
  f.kit.define_window(1, WindowSpec{3, 2, 20, 6, 0x4F, 0x4F});
  f.kit.open_window(1);
  f.kit.set_text_color(1, 0x4E);
  // Coordinates count from inside the frame, so row 1, column 1 of a window at (3, 2) is screen
  // row 4, column 5. Inner columns 4 to 19 hold 16 cells, so starting at column 5 only 15
  // characters show.
  f.kit.put_string(1, 1, 1, "Name: 12345678901234567890");
  // Inside columns 4 to 19; the frame at 20 is not overwritten.
  EXPECT_EQ(f.cells(4, 4, 17), " Name: 123456789\xBA");
  EXPECT_EQ(f.attr(4, 5), 0x4E);

  f.kit.set_text_color(1, 0x1F);
  // The field's text stops at its NUL, and the rest of the five cells checked are blanks. The next
  // call cuts "-31073" to three cells, leaving column 7 blank.
  show_field(f.kit, 1, 5, std::string_view("ab\0cd", 5), 0, 2);
  EXPECT_EQ(f.cells(5, 4, 5), "ab   ");
  show_field(f.kit, 1, 3, "-31073", 0, 0);
  EXPECT_EQ(f.cells(3, 4, 4), "-31 ");
  EXPECT_EQ(f.attr(5, 4), 0x1F);
}

TEST(WindowKit, FieldEditOnABufferZeroesToTheWidthAndLeavesTheRest) {
  KitFixture f;
  f.kit.define_window(1, WindowSpec{0, 0, 79, 24, 0x4F, 0x4F});
  f.kit.open_window(1);
  install_field_keys(f.kit);
  std::array<char, 12> buffer;
  buffer.fill('#');
  std::memcpy(buffer.data(), "C:\\PCB\\", 8);
  f.kit.set_text_color(1, 0x1F);
  f.kit.goto_xy(1, 10, 3);
  f.type("D:");
  f.press(keys::del);
  f.press(keys::del);
  f.press(keys::del);
  f.press(keys::del);
  f.press(keys::del);
  f.press(keys::enter);
  // Typing "D:" overwrites "C:", and five Dels remove the five characters after it. The eight
  // bytes of the width get "D:" and NULs, and the three bytes past the width keep their '#'.
  EXPECT_EQ(f.kit.edit_field(1, buffer, 8), keys::enter);
  EXPECT_EQ(std::string(buffer.data(), 12), std::string("D:\0\0\0\0\0\0\0###", 12));
  // goto_xy(1, 10, 3) put the field at screen row 4, column 11, inside the frame at row 0, column
  // 0.
  EXPECT_EQ(f.cells(4, 11, 8), "D:      ");
  EXPECT_EQ(f.attr(4, 11), 0x1F);
  EXPECT_TRUE(f.screen.cursor_visible());
}

TEST(WindowKit, TheFieldShowsTheCursorAtTheEditPosition) {
  KitFixture f;
  f.kit.define_window(1, WindowSpec{3, 2, 78, 7});
  f.kit.open_window(1);
  install_field_keys(f.kit);
  f.kit.goto_xy(1, 36, 1);
  std::string text = "abc";
  f.press(keys::end);
  f.press(keys::esc);
  // End moves to position 3, past "abc", and Esc ends the edit with the cursor left there.
  f.kit.edit_field(1, text, 32);
  // Screen row 4 = frame row 2 + 1 + row 1; column 43 = 3 + 1 + 36 + End's 3.
  EXPECT_EQ(f.screen.cursor_row(), 4);
  EXPECT_EQ(f.screen.cursor_col(), 43);
}

TEST(WindowKit, MonochromeMappingKeepsTheScreenReadable) {
  KitFixture f;
  f.kit.set_mono_mapping(true);
  struct Case {
    uint8_t colour, mono;
  } cases[] = {{0x1F, 0x70}, {0x3F, 0x70}, {0x4E, 0x70}, {0x0E, 0x0F},
               {0x04, 0x07}, {0x07, 0x07}, {0x0A, 0x0F}, {0x01, 0x07}};
  // Attributes change only while the mapping is on; once it is off, map_attr gives 0x1F back
  // unchanged.
  for (const Case& c : cases) EXPECT_EQ(f.kit.map_attr(c.colour), c.mono) << int(c.colour);
  f.kit.set_mono_mapping(false);
  EXPECT_EQ(f.kit.map_attr(0x1F), 0x1F);
}

TEST(WindowKit, AKeyboardWithNothingLeftReadsAsEsc) {
  KitFixture f;
  f.press(keys::f2);
  EXPECT_EQ(f.kit.read_key(), keys::f2);
  // With the script used up, the read gives Esc, so a screen that waits on keys ends instead of
  // blocking.
  EXPECT_EQ(f.kit.read_key(), keys::esc);
}

// The kit waits in the platform's wait: a key typed later wakes it, the
// keyboard's input ending reads as Esc either way it shows, and an end
// signal while it waits ends the wait by throwing.
TEST(WindowKit, WaitingForAKeyWakesForKeysEndOfInputAndSignals) {
  using namespace std::chrono_literals;
  struct Case {
    const char* why;
    bool keeps_descriptor;
    std::function<void(testing::PipeKeyboard&)> later;
    std::optional<uint16_t> key;  // nothing: ended by SIGTERM
  };
  const std::vector<Case> cases = {
      {"a key typed later", false, [](auto& k) { k.press(keys::f2); }, keys::f2},
      {"input ends: the keyboard gives up its descriptor", false,
       [](auto& k) { k.end_input(); }, keys::esc},
      {"input ends: the descriptor hangs up", true, [](auto& k) { k.end_input(); }, keys::esc},
      {"a key before the end of input is read first", false,
       [](auto& k) {
         k.press(uint16_t('x'));
         k.end_input();
       },
       uint16_t('x')},
      {"SIGTERM while waiting", false, [](auto&) { note_end_signal(SIGTERM); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CellScreen screen;
    // With keeps_descriptor false, wait_fd gives -1 once the pipe reads empty. With it true, the
    // read end stays in the wait and shows the hang-up.
    testing::PipeKeyboard keyboard(c.keeps_descriptor);
    WindowKit kit(screen, keyboard);
    kit.init();
    // The action comes after 50 ms so it usually lands while read_key waits. The join comes before
    // the next case, so the keyboard outlives the thread.
    std::thread later([&] {
      std::this_thread::sleep_for(50ms);
      c.later(keyboard);
    });
    std::optional<uint16_t> got;
    int signal = 0;
    try {
      got = kit.read_key();
    } catch (const EndedBySignal& ended) {
      signal = ended.signal;
    }
    later.join();
    EXPECT_EQ(got, c.key);
    EXPECT_EQ(signal, c.key ? 0 : SIGTERM);
    // No end signal is left noted after a case, so the SIGTERM case leaves nothing behind for the
    // next one.
    EXPECT_EQ(take_end_signal(), 0);
  }
}

TEST(WindowKit, ErrorBeepRingsTheBellAndShutdownPutsTheCursorBack) {
  CellScreen screen;
  screen.set_cursor(20, 3);
  screen.set_cursor_shape(cursor_shape::block);
  ScriptedKeyboard keyboard;
  WindowKit kit(screen, keyboard);
  kit.init();
  kit.hide_cursor();
  error_beep(kit);
  EXPECT_EQ(screen.bell_count(), 1u);
  kit.shutdown();
  // cursor() packs the row into the high byte: row 20, column 3 gives 20 * 256 + 3 = 5123, the
  // place set before hide_cursor.
  EXPECT_EQ(screen.cursor(), 20 * 256 + 3);
  EXPECT_EQ(screen.cursor_shape(), cursor_shape::block);
}

}  // namespace
}  // namespace valtren
