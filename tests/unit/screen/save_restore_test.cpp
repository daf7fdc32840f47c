// Rectangle save/restore and the door's screen-save slot around the shell.
#include <gtest/gtest.h>

#include "platform/cell_screen.h"
#include "platform/screen_slot.h"

namespace valtren {
namespace {

// A screen with something in every row, in two attributes.
CellScreen busy_screen() {
  CellScreen s;
  for (int r = 0; r < CellScreen::rows; ++r) {
    s.set_attribute(r % 2 ? 0x1E : 0x07);
    s.write_at(r, 0, "row " + std::to_string(r) + " \xCD\xCD");
  }
  s.set_attribute(0x07);
  return s;
}

TEST(Rectangle, RestorePutsBackCellsCursorAndShapeOnly) {
  CellScreen s = busy_screen();
  s.set_cursor(3, 7);
  s.set_cursor_shape(cursor_shape::block);
  ScreenRect rect = s.save_rect(2, 1, 3, 4);
  EXPECT_EQ(rect.cells.size(), 12u);

  s.fill({0, 0, 24, 79}, Cell{'#', 0x4F});
  s.set_cursor(20, 20);
  s.set_cursor_visible(false);
  s.restore_rect(rect);

  EXPECT_EQ(s.row_text(2).substr(0, 6), "#ow 2#");
  EXPECT_EQ(s.row_text(3).substr(0, 6), "#ow 3#");
  EXPECT_EQ(s.cell(3, 1), (Cell{'o', 0x1E}));
  EXPECT_EQ(s.cell(5, 1), (Cell{'#', 0x4F}));  // outside the rectangle
  EXPECT_EQ(s.cursor(), 3 * 256 + 7);
  EXPECT_EQ(s.cursor_shape(), cursor_shape::block);
  EXPECT_TRUE(s.cursor_visible());
}

TEST(Rectangle, IsClippedToTheScreen) {
  CellScreen s = busy_screen();
  s.put_text(24, 78, "ZZ", 0x1E);
  ScreenRect rect = s.save_rect(23, 78, 10, 10);
  EXPECT_EQ(rect.rows, 2);
  EXPECT_EQ(rect.cols, 2);
  s.fill({0, 0, 24, 79}, Cell{});
  s.restore_rect(rect);  // must not write past the screen
  EXPECT_EQ(s.cell(24, 79), (Cell{'Z', 0x1E}));
}

class SlotTest : public testing::Test {
protected:
  void SetUp() override {
    screen = busy_screen();
    screen.set_window({0, 0, 22, 79});
    screen.set_cursor(5, 9);
    screen.write("\x1b[1;3");  // the caller's colour sequence, half received
    before_text = screen.text_dump();
    before_attrs = screen.attr_dump();
    before_ansi = screen.ansi_state();
  }
  void expect_screen_as_before() {
    EXPECT_EQ(screen.text_dump(), before_text);
    EXPECT_EQ(screen.attr_dump(), before_attrs);
  }

  CellScreen screen;
  ScreenSaveSlot slot;
  std::string before_text, before_attrs;
  AnsiState before_ansi;
};

TEST_F(SlotTest, SaveShellRestoreGivesBackEverything) {
  ASSERT_TRUE(slot.save_local_screen(screen));
  EXPECT_TRUE(slot.holds_screen());
  EXPECT_TRUE(screen.ansi_state().idle());
  EXPECT_EQ(screen.window(), (Window{0, 0, 24, 79}));

  // What the shell does meanwhile: clear, notice, output, hidden cursor.
  screen.clear_window();
  screen.set_attribute(0x0C);
  screen.write_at(0, 0, "Type EXIT to return to Door...");
  for (int i = 0; i < 40; ++i) screen.write("\r\nC:\\> dir");
  screen.set_cursor_visible(false);
  screen.set_window({10, 10, 12, 12});

  slot.restore_local_screen(screen);
  expect_screen_as_before();
  EXPECT_EQ(screen.cursor(), 5 * 256 + 9);
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.window(), (Window{0, 0, 22, 79}));
  EXPECT_EQ(screen.ansi_state(), before_ansi);
  EXPECT_FALSE(slot.holds_screen());

  // The caller's sequence finishes as if nothing had happened.
  screen.set_attribute(0x07);
  screen.write("1mR");
  EXPECT_EQ(screen.cell(5, 9), (Cell{'R', 0x0C}));
}

TEST_F(SlotTest, SecondRestoreOnlyPutsBackTheEscapeState) {
  ASSERT_TRUE(slot.save_local_screen(screen));
  slot.restore_local_screen(screen);
  screen.write("Xyz");  // "X" ends the sequence (one ANSI.SYS ignores), then text
  screen.reset_ansi_state();
  std::string after_text = screen.text_dump();
  slot.restore_local_screen(screen);
  EXPECT_EQ(screen.text_dump(), after_text);
  EXPECT_EQ(screen.ansi_state(), before_ansi);
}

TEST_F(SlotTest, RestoreWithoutSaveChangesNothingButTheEscapeState) {
  slot.restore_local_screen(screen);
  expect_screen_as_before();
  EXPECT_EQ(screen.window(), (Window{0, 0, 22, 79}));
  // No save attempt ever kept a state: the kept state is the idle one.
  EXPECT_TRUE(screen.ansi_state().idle());
}

// Memory that has no buffer to give, as when the heap runs out.
class NoMemory : public ScreenSaveMemory {
public:
  std::unique_ptr<ScreenRect> take_buffer() override { return nullptr; }
};

TEST_F(SlotTest, FailedSaveResetsEscapeStateAndRestoreBringsItBack) {
  NoMemory none;
  ScreenSaveSlot short_slot(none);
  EXPECT_FALSE(short_slot.save_local_screen(screen));
  EXPECT_FALSE(short_slot.holds_screen());
  EXPECT_TRUE(screen.ansi_state().idle());
  EXPECT_EQ(screen.window(), (Window{0, 0, 22, 79}));
  expect_screen_as_before();

  screen.write("Press ENTER");
  short_slot.restore_local_screen(screen);
  EXPECT_EQ(screen.ansi_state(), before_ansi);
  EXPECT_EQ(screen.row_text(5), "row 5 ══ Press ENTER" + std::string(60, ' '));
}

}  // namespace
}  // namespace valtren
