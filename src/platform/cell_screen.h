// The sysop's local text screen as 80x25 cells of (CP437 byte, PC attribute),
// with a window, a cursor and an ANSI.SYS writer. Knows nothing of terminals.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_parser.h"

namespace valtren {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Inclusive screen rows and columns, 0-based.
struct Window {
  int top = 0, left = 0, bottom = 24, right = 79;
  bool operator==(const Window&) const = default;
};

// Cursor shape as the BIOS keeps it: start scan line in the high byte, end
// scan line in the low byte; bit 0x2000 hides the cursor.
namespace cursor_shape {
constexpr uint16_t underline = 0x0607;
constexpr uint16_t block = 0x0007;
constexpr uint16_t hidden_bit = 0x2000;
}  // namespace cursor_shape

// Cells of one rectangle with the cursor as it was when they were taken.
struct ScreenRect {
  int top = 0, left = 0, rows = 0, cols = 0;
  std::vector<Cell> cells;  // rows * cols, row by row
  uint16_t cursor = 0;      // packed row * 256 + column
  uint16_t cursor_shape = cursor_shape::underline;
};

class CellScreen {
public:
  static constexpr int rows = 25;
  static constexpr int cols = 80;

  CellScreen();  // blank cells in 0x07, whole-screen window, cursor 0,0

  // The writer: text at the cursor, in the current attribute, within the
  // window; control characters and ANSI.SYS sequences obeyed.
  void write(std::string_view bytes);
  // As write(), starting at a screen position moved into the window.
  void write_at(int row, int col, std::string_view bytes);
  void put_char(uint8_t ch);
  // Blanks in the current attribute; cursor to the window's top-left.
  void clear_window();

  // Cursor packed as row * 256 + column (screen coordinates).
  uint16_t cursor() const { return static_cast<uint16_t>(row_ * 256 + col_); }
  void set_cursor(uint16_t packed);
  void set_cursor(int row, int col);
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  uint16_t cursor_shape() const { return shape_; }
  void set_cursor_shape(uint16_t shape);
  bool cursor_visible() const { return !(shape_ & cursor_shape::hidden_bit); }
  void set_cursor_visible(bool visible);

  uint8_t attribute() const { return attr_; }
  void set_attribute(uint8_t attr) { attr_ = attr; }
  const Window& window() const { return window_; }
  // Corners are clamped to the screen and put in order.
  void set_window(Window window);

  // The escape-sequence state (sequence in progress and the position kept
  // by ESC[s), as a value that can be kept and put back.
  const AnsiState& ansi_state() const { return ansi_; }
  void set_ansi_state(const AnsiState& state) { ansi_ = state; }
  // No sequence in progress; the position kept by ESC[s stays.
  void reset_ansi_state();

  // Rectangle save and restore; the rectangle is clipped to the screen.
  ScreenRect save_rect(int top, int left, int rows, int cols) const;
  void restore_rect(const ScreenRect& rect);

  // Direct cell access for window kits and tests: no control characters,
  // no wrap, clipped to the screen, cursor unchanged.
  const Cell& cell(int row, int col) const { return cells_[row * cols + col]; }
  void set_cell(int row, int col, Cell cell);
  void put_text(int row, int col, std::string_view bytes, uint8_t attr);
  void fill(const Window& area, Cell cell);
  void recolor(const Window& area, uint8_t attr);  // keeps the characters

  // BEL: counted; the terminal turns new rings into beeps.
  void ring_bell();
  uint64_t bell_count() const { return bells_; }

  // Grows on every change of cells, cursor or cursor shape.
  uint64_t version() const { return version_; }

  // One row as UTF-8 (80 characters, CP437 mapped), trailing blanks kept.
  std::string row_text(int row) const;
  // 25 lines of 80 characters, each ending in '\n'.
  std::string text_dump() const;
  // 25 lines of 80 attributes as two hex digits each, each ending in '\n'.
  std::string attr_dump() const;

private:
  friend struct CsiHandlers;
  void apply(const AnsiAction& action);
  void print(uint8_t ch);
  void control(uint8_t ch);
  void csi(const AnsiAction& action);
  void line_feed();
  void scroll_up();
  void clamp_cursor_to_window();
  void touch() { ++version_; }

  std::array<Cell, rows * cols> cells_;
  Window window_;
  int row_ = 0, col_ = 0;
  uint16_t shape_ = cursor_shape::underline;
  uint8_t attr_ = 0x07;
  bool wrapped_ = false;  // last move was an automatic wrap (CRs since only)
  AnsiState ansi_;
  uint64_t bells_ = 0;
  uint64_t version_ = 0;
};

}  // namespace valtren
