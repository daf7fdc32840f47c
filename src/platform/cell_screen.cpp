// The local screen's cells and its writer: control characters and ANSI.SYS
// sequences act within the window; sequences are dispatched from a table.
#include "platform/cell_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace valtren {
namespace {

// ANSI colour numbers (red = 1, blue = 4) to PC colour bits (blue = 1, red = 4).
constexpr uint8_t pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Maps one SGR parameter onto a PC attribute byte (bit 0x80 blink, 0x70 background, 0x08 bright,
// 0x07 foreground). Reverse (7) swaps the two colour fields and keeps blink and bright, so 0x1E
// becomes 0x69.
uint8_t sgr(uint8_t attr, int p) {
  if (p == 0) return 0x07;
  if (p == 1) return attr | 0x08;
  if (p == 5) return attr | 0x80;
  if (p == 7) return static_cast<uint8_t>((attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
  // Conceal sets the foreground to the background colour and drops bright, so 0x17 becomes 0x11.
  if (p == 8) return (attr & 0xF0) | ((attr >> 4) & 0x07);
  if (p >= 30 && p <= 37) return (attr & 0xF8) | pc_colour[p - 30];
  // Mask 0x8F keeps blink and the whole foreground while the background colour is replaced.
  if (p >= 40 && p <= 47) return static_cast<uint8_t>((attr & 0x8F) | (pc_colour[p - 40] << 4));
  return attr;  // ANSI.SYS knows no other attribute
}

}  // namespace

// The CSI handlers, one per final byte, kept in a table sorted by that byte.
struct CsiHandlers {
  using Handler = void (*)(CellScreen&, const AnsiAction&);
  struct Entry {
    uint8_t final;
    Handler handler;
  };

  // Parameters are 1-based, default to 1 and count from the window's corner; a window whose top is
  // 5 turns ESC[3;10H into screen row 7, column left + 9, clamped into the window.
  static void position(CellScreen& s, const AnsiAction& a) {
    s.row_ = std::clamp(s.window_.top + a.param(0, 1) - 1, s.window_.top, s.window_.bottom);
    s.col_ = std::clamp(s.window_.left + a.param(1, 1) - 1, s.window_.left, s.window_.right);
  }
  static void up(CellScreen& s, const AnsiAction& a) {
    // A count past the edge stops at the window's edge; ESC[A with no parameter moves one row.
    s.row_ = std::max(s.window_.top, s.row_ - a.param(0, 1));
  }
  static void down(CellScreen& s, const AnsiAction& a) {
    s.row_ = std::min(s.window_.bottom, s.row_ + a.param(0, 1));
  }
  static void forward(CellScreen& s, const AnsiAction& a) {
    s.col_ = std::min(s.window_.right, s.col_ + a.param(0, 1));
  }
  static void back(CellScreen& s, const AnsiAction& a) {
    s.col_ = std::max(s.window_.left, s.col_ - a.param(0, 1));
  }
  static void save(CellScreen& s, const AnsiAction&) {
    // Screen coordinates are stored, not window-relative ones.
    s.ansi_.saved_row = static_cast<uint8_t>(s.row_);
    s.ansi_.saved_col = static_cast<uint8_t>(s.col_);
  }
  static void restore(CellScreen& s, const AnsiAction&) {
    s.row_ = s.ansi_.saved_row;
    s.col_ = s.ansi_.saved_col;
    // The window may have changed since ESC[s, so the kept position is brought back inside it.
    s.clamp_cursor_to_window();
  }
  // ANSI.SYS clears the whole display for every ED, whatever its parameter.
  static void erase_display(CellScreen& s, const AnsiAction&) { s.clear_window(); }
  static void erase_line(CellScreen& s, const AnsiAction&) {
    // Blanks from the cursor to the window's right edge in the current attribute; the cursor does
    // not move.
    s.fill({s.row_, s.col_, s.row_, s.window_.right}, Cell{' ', s.attr_});
  }
  static void attributes(CellScreen& s, const AnsiAction& a) {
    // ESC[m with no parameters resets to 0x07; otherwise parameters apply left to right, so 1;31
    // takes 0x07 to 0x0F and then to 0x0C.
    if (a.count == 0) s.attr_ = sgr(s.attr_, 0);
    for (int i = 0; i < a.count; ++i) s.attr_ = sgr(s.attr_, a.params[i]);
  }

  // Must stay sorted by byte value (capitals before 'f', 'm', 's', 'u') because dispatch
  // binary-searches it; the static_assert below checks this at compile time.
  static constexpr Entry table[] = {
      {'A', up},       {'B', down},          {'C', forward},    {'D', back},
      {'H', position}, {'J', erase_display}, {'K', erase_line}, {'f', position},
      {'m', attributes}, {'s', save},        {'u', restore},
  };

  static void dispatch(CellScreen& s, const AnsiAction& a) {
    auto it = std::lower_bound(std::begin(table), std::end(table), a.byte,
                               [](const Entry& e, uint8_t b) { return e.final < b; });
    // A final byte with no entry is ignored.
    if (it != std::end(table) && it->final == a.byte) it->handler(s, a);
  }
};

static_assert(std::is_sorted(std::begin(CsiHandlers::table), std::end(CsiHandlers::table),
                             [](auto& x, auto& y) { return x.final < y.final; }));

CellScreen::CellScreen() { cells_.fill(Cell{}); }

void CellScreen::write(std::string_view bytes) {
  for (char b : bytes) put_char(static_cast<uint8_t>(b));
}

void CellScreen::write_at(int row, int col, std::string_view bytes) {
  row_ = std::clamp(row, window_.top, window_.bottom);
  col_ = std::clamp(col, window_.left, window_.right);
  // An explicit move is not a wrap, so a following LF must still move down.
  wrapped_ = false;
  touch();
  write(bytes);
}

void CellScreen::put_char(uint8_t ch) {
  AnsiAction action = ansi_step(ansi_, ch);
  apply(action);
  // When the parser asks for a refeed, the same byte is stepped again from the state it just left,
  // so it is also handled as ordinary input.
  if (action.refeed) apply(ansi_step(ansi_, ch));
}

void CellScreen::apply(const AnsiAction& action) {
  switch (action.kind) {
    case AnsiAction::Kind::none:
      // A byte taken into a sequence is not a CR: the wrap no longer ends
      // the line for a following LF.
      wrapped_ = false;
      return;
    // The cursor can sit outside the window after set_cursor or set_window, so each action that
    // draws or moves first pulls it back inside.
    case AnsiAction::Kind::print: clamp_cursor_to_window(); print(action.byte); break;
    case AnsiAction::Kind::control: clamp_cursor_to_window(); control(action.byte); break;
    case AnsiAction::Kind::csi: clamp_cursor_to_window(); csi(action); break;
  }
  touch();
}

void CellScreen::print(uint8_t ch) {
  cells_[row_ * cols + col_] = Cell{ch, attr_};
  wrapped_ = false;
  if (col_ < window_.right) {
    ++col_;
    return;
  }
  // At the right edge the cursor wraps to the next line (scrolling at the bottom), and wrapped_
  // records that so a CR LF right after does not add a blank line.
  col_ = window_.left;
  line_feed();
  wrapped_ = true;
}

void CellScreen::control(uint8_t ch) {
  switch (ch) {
    case 0x07:
      ring_bell();
      wrapped_ = false;  // only CRs may stand between a wrap and its LF
      break;
    case 0x08:
      // At the window's left edge there is nothing to go back to.
      if (col_ > window_.left) {
        --col_;
        cells_[row_ * cols + col_] = Cell{' ', attr_};
      }
      wrapped_ = false;
      break;
    case 0x09: {
      // Tab stops fall every 8 columns from the window's left edge; with left 2 and the cursor at
      // 13, next is 2 + (11 / 8 + 1) * 8 = 18. A stop past the right edge wraps like a printed
      // character.
      int next = window_.left + ((col_ - window_.left) / 8 + 1) * 8;
      if (next <= window_.right) {
        col_ = next;
        wrapped_ = false;
      } else {
        col_ = window_.left;
        line_feed();
        wrapped_ = true;
      }
      break;
    }
    case 0x0A:
      col_ = window_.left;
      // The wrap already took the cursor down; CR LF ending a full line
      // must not leave an empty line behind it.
      if (!wrapped_) line_feed();
      wrapped_ = false;
      break;
    case 0x0C: clear_window(); break;
    // CR leaves wrapped_ set so that CR LF after a wrap still counts as one line end.
    case 0x0D: col_ = window_.left; break;
  }
}

void CellScreen::csi(const AnsiAction& action) {
  wrapped_ = false;
  CsiHandlers::dispatch(*this, action);
}

void CellScreen::line_feed() {
  if (row_ < window_.bottom)
    ++row_;
  else
    scroll_up();
}

void CellScreen::scroll_up() {
  for (int r = window_.top; r < window_.bottom; ++r)
    std::copy_n(&cells_[(r + 1) * cols + window_.left], window_.right - window_.left + 1,
                &cells_[r * cols + window_.left]);
  // The new bottom line is blanked in the current attribute, as ANSI.SYS does.
  fill({window_.bottom, window_.left, window_.bottom, window_.right}, Cell{' ', attr_});
}

void CellScreen::clamp_cursor_to_window() {
  row_ = std::clamp(row_, window_.top, window_.bottom);
  col_ = std::clamp(col_, window_.left, window_.right);
}

void CellScreen::clear_window() {
  fill(window_, Cell{' ', attr_});
  row_ = window_.top;
  col_ = window_.left;
  wrapped_ = false;
  touch();
}

// The row is in the high byte and the column in the low byte.
void CellScreen::set_cursor(uint16_t packed) { set_cursor(packed >> 8, packed & 0xFF); }

void CellScreen::set_cursor(int row, int col) {
  // Clamped to the whole screen, not the window; the next write moves it inside the window.
  row_ = std::clamp(row, 0, rows - 1);
  col_ = std::clamp(col, 0, cols - 1);
  wrapped_ = false;
  touch();
}

void CellScreen::set_cursor_shape(uint16_t shape) {
  shape_ = shape;
  touch();
}

void CellScreen::set_cursor_visible(bool visible) {
  set_cursor_shape(visible ? shape_ & ~cursor_shape::hidden_bit
                           : shape_ | cursor_shape::hidden_bit);
}

void CellScreen::set_window(Window w) {
  // Each corner is clamped first and then swapped if reversed, so top 30, bottom 2 gives rows 2 to
  // 24. The cursor is not moved here.
  w.top = std::clamp(w.top, 0, rows - 1);
  w.bottom = std::clamp(w.bottom, 0, rows - 1);
  w.left = std::clamp(w.left, 0, cols - 1);
  w.right = std::clamp(w.right, 0, cols - 1);
  if (w.top > w.bottom) std::swap(w.top, w.bottom);
  if (w.left > w.right) std::swap(w.left, w.right);
  window_ = w;
}

void CellScreen::reset_ansi_state() {
  AnsiState idle;
  idle.saved_row = ansi_.saved_row;
  idle.saved_col = ansi_.saved_col;
  // Only the parse state resets; the ESC[s position survives.
  ansi_ = idle;
}

ScreenRect CellScreen::save_rect(int top, int left, int nrows, int ncols) const {
  ScreenRect rect;
  rect.top = std::clamp(top, 0, rows - 1);
  rect.left = std::clamp(left, 0, cols - 1);
  // Sizes are cut to what fits below and right of the clamped corner, so top 20 with 10 rows keeps
  // 5; a negative size gives an empty rectangle.
  rect.rows = std::clamp(nrows, 0, rows - rect.top);
  rect.cols = std::clamp(ncols, 0, cols - rect.left);
  rect.cells.reserve(rect.rows * rect.cols);
  for (int r = 0; r < rect.rows; ++r)
    for (int c = 0; c < rect.cols; ++c) rect.cells.push_back(cell(rect.top + r, rect.left + c));
  rect.cursor = cursor();
  rect.cursor_shape = shape_;
  return rect;
}

void CellScreen::restore_rect(const ScreenRect& rect) {
  for (int r = 0; r < rect.rows; ++r)
    for (int c = 0; c < rect.cols; ++c)
      set_cell(rect.top + r, rect.left + c, rect.cells[r * rect.cols + c]);
  set_cursor(rect.cursor);
  set_cursor_shape(rect.cursor_shape);
}

void CellScreen::set_cell(int row, int col, Cell value) {
  if (row < 0 || row >= rows || col < 0 || col >= cols) return;
  cells_[row * cols + col] = value;
  touch();
}

void CellScreen::put_text(int row, int col, std::string_view bytes, uint8_t attr) {
  // Columns past the right edge are dropped by set_cell, with no wrap onto the next row.
  for (char b : bytes) set_cell(row, col++, Cell{static_cast<uint8_t>(b), attr});
}

void CellScreen::fill(const Window& area, Cell value) {
  const int left = std::max(area.left, 0), right = std::min(area.right, cols - 1);
  // A row at a time: a form feed clears the whole window, often.
  if (left <= right)
    for (int r = std::max(area.top, 0); r <= std::min(area.bottom, rows - 1); ++r)
      std::fill_n(&cells_[r * cols + left], right - left + 1, value);
  touch();
}

void CellScreen::recolor(const Window& area, uint8_t attr) {
  for (int r = std::max(area.top, 0); r <= std::min(area.bottom, rows - 1); ++r)
    for (int c = std::max(area.left, 0); c <= std::min(area.right, cols - 1); ++c)
      cells_[r * cols + c].attr = attr;
  touch();
}

void CellScreen::ring_bell() { ++bells_; }

std::string CellScreen::row_text(int row) const {
  std::string out;
  for (int c = 0; c < cols; ++c) out += cp437_to_utf8(cell(row, c).ch);
  return out;
}

std::string CellScreen::text_dump() const {
  std::string out;
  for (int r = 0; r < rows; ++r) out += row_text(r) + '\n';
  return out;
}

std::string CellScreen::attr_dump() const {
  std::string out;
  // Two hex digits plus the terminating NUL.
  char hex[3];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      std::snprintf(hex, sizeof hex, "%02X", cell(r, c).attr);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

}  // namespace valtren
