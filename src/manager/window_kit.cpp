// The manager's text-window kit over a CellScreen. Windows keep what they
// cover so that closing them in reverse order gives back the screen below.
#include "manager/window_kit.h"

#include <poll.h>

#include <algorithm>
#include <thread>

#include "manager/field_editor.h"
#include "platform/end_signals.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/wait.h"

namespace valtren {
namespace {

// One frame style's six characters, looked up by draw_frame with the style number as the index
// into frame_chars; style 0 is all blanks, and define_window keeps every style inside the table's
// range.
struct FrameChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// CP437 line characters per frame style (index = style).
constexpr FrameChars frame_chars[] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
};

// draw_title puts this pair on either side of a title that has TitleBrackets::double_bars, both in
// the frame colour; the bars count toward the title's width when it is cut and placed.
constexpr uint8_t left_bracket = 0xB9;   // ╣
constexpr uint8_t right_bracket = 0xCC;  // ╠

// A shadow falls two columns to the right and one row below.
constexpr int shadow_cols = 2;
// open_window saves these extra columns and rows along with the window, so close_window also gives
// back the cells the shadow recoloured.
constexpr int shadow_rows = 1;

// How often a waiting kit draws the terminal again (a resize, the notice of
// a too-small terminal running out); nothing is drawn when nothing changed.
constexpr int redraw_ms = 250;

// The keyboard has no more keys to give: it gave up its descriptor, or the
// descriptor hung up or went bad.
bool input_ended(const LocalKeyboard& keyboard) {
  // A negative descriptor means the keyboard has none left to give. The zero timeout makes the
  // poll a check, not a wait, and input that is merely readable (POLLIN) does not count as ended.
  const int fd = keyboard.wait_fd();
  if (fd < 0) return true;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The keyboard as the platform's wait sees it: input that has ended counts
// as a key, so the wait returns and the kit reads it as Esc.
class KeyWaitView : public LocalKeyboard {
public:
  // Passes reads and the descriptor straight through. Only key_waiting differs: it also reports
  // ended input, so wait_for_input returns instead of waiting on a descriptor that hung up.
  explicit KeyWaitView(LocalKeyboard& keyboard) : keyboard_(keyboard) {}
  bool key_waiting() override { return keyboard_.key_waiting() || input_ended(keyboard_); }
  uint16_t read_key() override { return keyboard_.read_key(); }
  int wait_fd() const override { return keyboard_.wait_fd(); }

private:
  LocalKeyboard& keyboard_;
};

}  // namespace

// Every handle starts undefined, so record() gives null even for handle 0 until init defines the
// whole-screen window.
WindowKit::WindowKit(CellScreen& screen, LocalKeyboard& keyboard, Terminal* terminal,
                     ColourSupport colours)
    : screen_(screen),
      keyboard_(keyboard),
      terminal_(terminal),
      colours_(colours),
      windows_(max_windows) {}

// Clears every handle, so any window left from before is dropped without restoring what it
// covered. mono_ only chooses video_segment; map_attr goes by mono_mapping_, which is set on its
// own. With of_terminal and no terminal, mono_ stays false (colour).
void WindowKit::init() {
  windows_.assign(max_windows, WindowRecord{});
  WindowRecord& whole = windows_[0];
  whole.defined = true;
  whole.open = true;
  whole.spec = WindowSpec{0, 0, CellScreen::cols - 1, CellScreen::rows - 1, 0x07, 0x07,
                          frame_style::none, false, OpenEffect::instant};
  whole.text_attr = 0x07;
  start_cursor_ = screen_.cursor();
  start_shape_ = screen_.cursor_shape();
  switch (colours_) {
    case ColourSupport::of_terminal: mono_ = terminal_ != nullptr && !terminal_->has_colors(); break;
    case ColourSupport::colour: mono_ = false; break;
    case ColourSupport::monochrome: mono_ = true; break;
  }
  screen_.set_window(Window{});
}

void WindowKit::shutdown() {
  screen_.set_cursor(start_cursor_);
  screen_.set_cursor_shape(start_shape_);
  refresh();
}

void WindowKit::show_cursor() { screen_.set_cursor_visible(true); }
void WindowKit::hide_cursor() { screen_.set_cursor_visible(false); }

// Any background bit gives reverse, otherwise the bright bit picks bright or normal: 0x1F and 0x4E
// become 0x70, 0x0E becomes 0x0F, and 0x07 stays 0x07.
uint8_t WindowKit::map_attr(uint8_t attr) const {
  if (!mono_mapping_) return attr;
  // Only normal, bright and reverse read well without colours.
  if (attr & 0x70) return 0x70;
  return (attr & 0x08) ? 0x0F : 0x07;
}

// Starts at 1 so window 0, the whole screen, is never handed out.
int WindowKit::first_free_handle() const {
  for (int h = 1; h < max_windows; ++h)
    if (!windows_[h].defined) return h;
  return -1;
}

WindowKit::WindowRecord* WindowKit::record(int handle) {
  if (handle < 0 || handle >= max_windows || !windows_[handle].defined) return nullptr;
  return &windows_[handle];
}

const WindowKit::WindowRecord* WindowKit::record(int handle) const {
  if (handle < 0 || handle >= max_windows || !windows_[handle].defined) return nullptr;
  return &windows_[handle];
}

bool WindowKit::is_defined(int handle) const { return record(handle) != nullptr; }

bool WindowKit::is_open(int handle) const {
  const WindowRecord* w = record(handle);
  return w && w->open;
}

// Handle 0 and handles already defined are refused. Corners are clamped so right is never left of
// left: a left of 90 becomes 79 and right is forced to 79. An unknown style becomes double lines,
// which keeps frame_chars from being read out of range.
bool WindowKit::define_window(int handle, const WindowSpec& spec) {
  if (handle <= 0 || handle >= max_windows || windows_[handle].defined) return false;
  WindowRecord w;
  w.defined = true;
  w.spec = spec;
  w.spec.left = std::clamp(spec.left, 0, CellScreen::cols - 1);
  w.spec.right = std::clamp(spec.right, w.spec.left, CellScreen::cols - 1);
  w.spec.top = std::clamp(spec.top, 0, CellScreen::rows - 1);
  w.spec.bottom = std::clamp(spec.bottom, w.spec.top, CellScreen::rows - 1);
  if (w.spec.style < frame_style::none || w.spec.style > frame_style::double_lines)
    w.spec.style = frame_style::double_lines;
  w.text_attr = spec.text_attr;
  windows_[handle] = std::move(w);
  return true;
}

// The title is stored either way; a closed window shows it when open_window calls draw_window.
void WindowKit::set_title(int handle, std::string_view text, TitlePlace place,
                          TitleBrackets brackets, uint8_t attr) {
  WindowRecord* w = record(handle);
  if (!w) return;
  w->title = std::string(text);
  w->title_place = place;
  w->title_brackets = brackets;
  w->title_attr = attr;
  if (w->open) draw_title(*w);
}

int WindowKit::frame_width(const WindowRecord& w) const {
  return w.spec.style == frame_style::none ? 0 : 1;
}

// Inside width leaves out one column per framed side: columns 0 to 79 with a frame give 78, and 80
// with style none.
int WindowKit::inner_width(int handle) const {
  const WindowRecord* w = record(handle);
  if (!w) return 0;
  return std::max(0, w->spec.right - w->spec.left + 1 - 2 * frame_width(*w));
}

int WindowKit::inner_height(int handle) const {
  const WindowRecord* w = record(handle);
  if (!w) return 0;
  return std::max(0, w->spec.bottom - w->spec.top + 1 - 2 * frame_width(*w));
}

// The inside is filled only when some room is left within the frame. The side runs stop short of
// the ends and the corners are set last. Animation calls this with smaller corners than the spec,
// using the same colours and style.
void WindowKit::draw_frame(const WindowRecord& w, int left, int top, int right, int bottom) {
  const uint8_t text = map_attr(w.spec.text_attr);
  const uint8_t frame = map_attr(w.spec.frame_attr);
  const int fw = frame_width(w);
  if (right - left + 1 > 2 * fw && bottom - top + 1 > 2 * fw)
    screen_.fill(Window{top + fw, left + fw, bottom - fw, right - fw}, Cell{' ', text});
  if (fw == 0) return;
  const FrameChars& fc = frame_chars[w.spec.style];
  for (int c = left + 1; c < right; ++c) {
    screen_.set_cell(top, c, Cell{fc.horizontal, frame});
    screen_.set_cell(bottom, c, Cell{fc.horizontal, frame});
  }
  for (int r = top + 1; r < bottom; ++r) {
    screen_.set_cell(r, left, Cell{fc.vertical, frame});
    screen_.set_cell(r, right, Cell{fc.vertical, frame});
  }
  screen_.set_cell(top, left, Cell{fc.top_left, frame});
  screen_.set_cell(top, right, Cell{fc.top_right, frame});
  screen_.set_cell(bottom, left, Cell{fc.bottom_left, frame});
  screen_.set_cell(bottom, right, Cell{fc.bottom_right, frame});
}

// Worked case, width 80 with a 10-character barred title (total 12): left starts at left+2, centre
// at left+34, right at right-13. The text is cut to leave room for the bars, and the start is
// never put on the left corner.
void WindowKit::draw_title(const WindowRecord& w) {
  if (w.title.empty() || frame_width(w) == 0) return;
  const int width = w.spec.right - w.spec.left + 1;
  const bool bars = w.title_brackets == TitleBrackets::double_bars;
  const int room = width - 2;  // between the corners
  std::string text = w.title.substr(0, std::max(0, room - (bars ? 2 : 0)));
  const int total = static_cast<int>(text.size()) + (bars ? 2 : 0);
  int start = w.spec.left + 1;
  switch (w.title_place) {
    case TitlePlace::left: start = w.spec.left + std::min(2, std::max(1, room - total + 1)); break;
    case TitlePlace::centre: start = w.spec.left + (width - total) / 2; break;
    case TitlePlace::right: start = w.spec.right - std::min(2, std::max(1, room - total + 1)) - total + 1; break;
  }
  start = std::max(start, w.spec.left + 1);
  const uint8_t frame = map_attr(w.spec.frame_attr);
  int col = start;
  if (bars) screen_.set_cell(w.spec.top, col++, Cell{left_bracket, frame});
  screen_.put_text(w.spec.top, col, text, map_attr(w.title_attr));
  col += static_cast<int>(text.size());
  if (bars) screen_.set_cell(w.spec.top, col, Cell{right_bracket, frame});
}

// Only the colour of the cells changes, and their characters stay. One strip runs two columns wide
// down the right side from top+1 to bottom+1, and the other runs one row below the window from
// left+2.
void WindowKit::draw_shadow(const WindowRecord& w) {
  if (!w.spec.shadow) return;
  const uint8_t attr = map_attr(shadow_attr_);
  screen_.recolor(Window{w.spec.top + shadow_rows, w.spec.right + 1, w.spec.bottom + shadow_rows,
                         w.spec.right + shadow_cols},
                  attr);
  screen_.recolor(Window{w.spec.bottom + 1, w.spec.left + shadow_cols, w.spec.bottom + shadow_rows,
                         w.spec.right + shadow_cols},
                  attr);
}

void WindowKit::draw_window(const WindowRecord& w) {
  draw_frame(w, w.spec.left, w.spec.top, w.spec.right, w.spec.bottom);
  draw_title(w);
  draw_shadow(w);
}

// Each step is shown before the pause. With two units (as browse_users sets) and the default 4 ms
// unit, each step waits 8 ms.
void WindowKit::pause_step() {
  refresh();
  const auto pause = delay_unit_ * delay_units_;
  if (pause.count() > 0) std::this_thread::sleep_for(pause);
}

// The steps are shown only on a real terminal; the finished window is the
// same whichever effect drew it.
void WindowKit::animate(const WindowRecord& w) {
  if (!terminal_ || delay_units_ <= 0 || delay_unit_.count() <= 0) return;
  const WindowSpec& s = w.spec;
  // Frames grow one row at a time from top+1 to bottom-1; the full-size frame is left to
  // draw_window.
  if (s.effect == OpenEffect::roll_down) {
    for (int bottom = s.top + 1; bottom < s.bottom; ++bottom) {
      draw_frame(w, s.left, s.top, s.right, bottom);
      pause_step();
    }
  } else if (s.effect == OpenEffect::explode) {
    // Seven rectangles scaled k/8 about the centre. For 0..79 by 0..24 the centre is (39,12) and
    // k=1 gives columns 35 to 44, rows 11 to 13. A step narrower or shorter than two cells is
    // skipped.
    constexpr int steps = 8;
    const int cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
    for (int k = 1; k < steps; ++k) {
      const int left = cx - (cx - s.left) * k / steps;
      const int right = cx + (s.right - cx) * k / steps;
      const int top = cy - (cy - s.top) * k / steps;
      const int bottom = cy + (s.bottom - cy) * k / steps;
      if (right - left >= 1 && bottom - top >= 1) {
        draw_frame(w, left, top, right, bottom);
        pause_step();
      }
    }
  }
}

// What lies under the window is saved before anything is drawn, so close_window can restore it.
// Reopening an open window keeps the first save, and either way the cursor goes back to the
// inside's top-left.
void WindowKit::open_window(int handle) {
  WindowRecord* w = record(handle);
  if (!w || handle == 0) return;
  if (!w->open) {
    const int extra_cols = w->spec.shadow ? shadow_cols : 0;
    const int extra_rows = w->spec.shadow ? shadow_rows : 0;
    w->saved = screen_.save_rect(w->spec.top, w->spec.left,
                                 w->spec.bottom - w->spec.top + 1 + extra_rows,
                                 w->spec.right - w->spec.left + 1 + extra_cols);
    w->open = true;
  }
  w->cur_col = 0;
  w->cur_row = 0;
  animate(*w);
  draw_window(*w);
  refresh();
}

// Restores the covered cells only if the window was opened, then frees the handle for
// first_free_handle to give out again.
void WindowKit::close_window(int handle) {
  WindowRecord* w = record(handle);
  if (!w || handle == 0) return;
  if (w->open) screen_.restore_rect(w->saved);
  windows_[handle] = WindowRecord{};
  refresh();
}

void WindowKit::set_text_color(int handle, uint8_t attr) {
  if (WindowRecord* w = record(handle)) w->text_attr = attr;
}

uint8_t WindowKit::text_color(int handle) const {
  const WindowRecord* w = record(handle);
  return w ? w->text_attr : 0x07;
}

void WindowKit::place_cursor(const WindowRecord& w) {
  const int fw = frame_width(w);
  screen_.set_cursor(w.spec.top + fw + w.cur_row, w.spec.left + fw + w.cur_col);
}

// Column and row are clamped into the inside: a column past the width lands on the last inside
// column rather than outside the frame.
void WindowKit::goto_xy(int handle, int col, int row) {
  WindowRecord* w = record(handle);
  if (!w) return;
  w->cur_col = std::clamp(col, 0, std::max(0, inner_width(handle) - 1));
  w->cur_row = std::clamp(row, 0, std::max(0, inner_height(handle) - 1));
  place_cursor(*w);
}

void WindowKit::put_char(int handle, int col, int row, uint8_t ch) {
  put_string(handle, col, row, std::string_view(reinterpret_cast<const char*>(&ch), 1));
}

// A negative column or an out-of-range row drops the whole string. Otherwise only the part past
// the inside width is cut.
void WindowKit::put_string(int handle, int col, int row, std::string_view text) {
  const WindowRecord* w = record(handle);
  if (!w || col < 0 || row < 0 || row >= inner_height(handle)) return;
  const int room = inner_width(handle) - col;
  if (room <= 0) return;
  if (static_cast<int>(text.size()) > room) text = text.substr(0, room);
  const int fw = frame_width(*w);
  screen_.put_text(w->spec.top + fw + row, w->spec.left + fw + col, text, map_attr(w->text_attr));
}

// The cursor is set to the editor's position through cur_col, and cur_col is put back at once so
// every redraw starts at the field's first column. The loop ends only when press reports an ending
// key. The old cursor shape is restored without its hidden bit, so the cursor stays shown.
uint16_t WindowKit::edit_field(int handle, std::string& text, int width) {
  WindowRecord* w = record(handle);
  width = std::max(1, width);
  if (text.size() > static_cast<std::size_t>(width)) text.resize(width);
  FieldEditor editor(text, width, field_keys_);
  const int col = w ? w->cur_col : 0, row = w ? w->cur_row : 0;
  const uint16_t shape = screen_.cursor_shape() & ~cursor_shape::hidden_bit;
  show_cursor();
  for (;;) {
    put_string(handle, col, row, editor.shown());
    if (w) {
      w->cur_col = col + editor.position();
      place_cursor(*w);
      w->cur_col = col;
    }
    screen_.set_cursor_shape(editor.insert_mode() ? cursor_shape::block : cursor_shape::underline);
    const uint16_t key = read_key();
    if (auto end = editor.press(key)) {
      text = editor.text();
      put_string(handle, col, row, editor.shown());
      screen_.set_cursor_shape(shape);
      return *end;
    }
  }
}

// Width is held to one less than the buffer so a NUL always fits: a 9-byte buffer allows 8
// characters even if 20 are asked for. The starting text stops at the first NUL or at the width.
uint16_t WindowKit::edit_field(int handle, std::span<char> buffer, int width) {
  if (buffer.empty()) return keys::esc;
  width = std::clamp(width, 1, static_cast<int>(buffer.size()) - 1 > 0
                                   ? static_cast<int>(buffer.size()) - 1
                                   : 1);
  std::size_t len = 0;
  while (len < buffer.size() && len < static_cast<std::size_t>(width) && buffer[len] != '\0') ++len;
  std::string text(buffer.data(), len);
  const uint16_t key = edit_field(handle, text, width);
  const std::size_t end = std::min(buffer.size(), static_cast<std::size_t>(width) + 1);
  for (std::size_t i = 0; i < end; ++i) buffer[i] = i < text.size() ? text[i] : '\0';
  return key;
}

// The cycle and pitch arguments are ignored; the bell is shown at once through refresh.
void WindowKit::beep(int /*cycles*/, int /*pitch_delay*/) {
  screen_.ring_bell();
  refresh();
}

void WindowKit::refresh() {
  if (terminal_) terminal_->draw(screen_);
}

// The signal check comes before each key. A key read as 0 is dropped and the wait goes on, and
// input that has ended reads as Esc. The screen is drawn before each wait so what the sysop sees
// matches the screen being waited on.
uint16_t WindowKit::read_key() {
  KeyWaitView waiting(keyboard_);
  for (;;) {
    // An end signal ends the program here, between two keys, so no write
    // of a screen is ever cut in half.
    if (const int sig = take_end_signal()) throw EndedBySignal{sig};
    if (keyboard_.key_waiting()) {
      if (uint16_t key = keyboard_.read_key()) return key;
    } else if (input_ended(keyboard_)) {
      return keys::esc;
    }
    refresh();
    // The wait does not return for a terminal resize; a terminal is drawn
    // again now and then so a new size shows without a key.
    wait_for_input(nullptr, &waiting, terminal_ ? redraw_ms : -1);
  }
}

}  // namespace valtren
