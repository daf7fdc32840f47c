// The manager's text-window kit: framed windows by handle with titles,
// shadows and opening effects, drawn only into a CellScreen; strings, cursor,
// beep, and a blocking key read that waits through the platform's wait.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell_screen.h"
#include "platform/keyboard.h"

namespace valtren {

class Terminal;

// Frame styles by their kit numbers.
namespace frame_style {
constexpr int none = 0;
constexpr int single_lines = 1;
constexpr int single_vertical_double_horizontal = 2;  // ╒═╕ │ ╘═╛
constexpr int double_vertical_single_horizontal = 3;
constexpr int double_lines = 4;                       // ╔═╗ ║ ╚═╝
}  // namespace frame_style

enum class OpenEffect { instant, roll_down, explode };
enum class TitlePlace { left, centre, right };
// How a title is set into the frame line: plain, or between ╣ and ╠.
enum class TitleBrackets { none, double_bars };

// Whether the sysop's screen shows colours: as the terminal says (colour
// when there is none), or told outright.
enum class ColourSupport { of_terminal, colour, monochrome };

// Corners are screen columns and rows of the frame, 0-based and inclusive.
struct WindowSpec {
  int left = 0, top = 0, right = 79, bottom = 24;
  uint8_t text_attr = 0x07;
  uint8_t frame_attr = 0x07;
  int style = frame_style::double_lines;
  bool shadow = false;
  OpenEffect effect = OpenEffect::instant;
};

class WindowKit {
public:
  static constexpr int max_windows = 32;  // handles 0 to 31; 0 is the screen
  static constexpr uint16_t mono_segment = 0xB000;
  static constexpr uint16_t colour_segment = 0xB800;

  // `terminal` may be null (tests, no console): the kit then draws into the
  // screen only, skips animation and reads keys from `keyboard` alone.
  WindowKit(CellScreen& screen, LocalKeyboard& keyboard, Terminal* terminal = nullptr,
            ColourSupport colours = ColourSupport::of_terminal);

  // w_init: window 0 becomes the whole screen; keeps the cursor place and
  // shape to put back at shutdown; finds whether the screen is monochrome.
  void init();
  // Puts back the cursor found at init and shows the screen a last time.
  void shutdown();

  uint16_t video_segment() const { return mono_ ? mono_segment : colour_segment; }
  // Maps every attribute the kit writes from now on to one a monochrome
  // terminal shows readably (reverse for coloured backgrounds).
  void set_mono_mapping(bool on) { mono_mapping_ = on; }
  bool mono_mapping() const { return mono_mapping_; }

  void show_cursor();
  void hide_cursor();

  // Count of delay units per animation step; one unit lasts `unit` (tests
  // set it to zero).
  void set_animation_delay(int units) { delay_units_ = units; }
  int animation_delay() const { return delay_units_; }
  void set_delay_unit(std::chrono::microseconds unit) { delay_unit_ = unit; }
  void set_shadow_color(uint8_t attr) { shadow_attr_ = attr; }

  // The lowest handle from 1 up that is not defined; -1 when all are used.
  int first_free_handle() const;
  // Defining a handle that is already defined changes nothing (false).
  bool define_window(int handle, const WindowSpec& spec);
  bool is_defined(int handle) const;
  bool is_open(int handle) const;
  void set_title(int handle, std::string_view text, TitlePlace place, TitleBrackets brackets,
                 uint8_t attr);
  // Saves what the window and its shadow cover, then draws it with its
  // opening effect. Opening an open window draws it again without saving.
  void open_window(int handle);
  // Restores what the window covered and frees the handle.
  void close_window(int handle);

  // Text placement is relative to the inside of the frame, 0-based.
  void set_text_color(int handle, uint8_t attr);
  uint8_t text_color(int handle) const;
  void goto_xy(int handle, int col, int row);
  void put_char(int handle, int col, int row, uint8_t ch);
  // Clipped at the inside of the frame; no wrap, no control characters.
  void put_string(int handle, int col, int row, std::string_view text);
  // Inside width and height of a window.
  int inner_width(int handle) const;
  int inner_height(int handle) const;

  // The keys that end a field edit.
  void set_field_keys(std::vector<uint16_t> keys) { field_keys_ = std::move(keys); }
  const std::vector<uint16_t>& field_keys() const { return field_keys_; }
  // The one-line field editor at the window's cursor, in the window's text
  // colour: edits the NUL-terminated text in `buffer` (at most `width`
  // characters; `buffer` must hold width + 1 bytes) and returns the key of
  // the field-key list that ended it. On return buffer[0..width] holds the
  // text, its NUL and zeros after it; bytes past width are untouched.
  uint16_t edit_field(int handle, std::span<char> buffer, int width);
  // The same over a std::string (at most `width` characters on return).
  uint16_t edit_field(int handle, std::string& text, int width);

  // Speaker beep; on this platform the terminal's bell.
  void beep(int cycles, int pitch_delay);

  // Shows the screen on the terminal, then waits for the next key through
  // the platform's wait (wait_for_input). A keyboard with nothing left to
  // wait on (no descriptor, or its input hung up) reads as Esc, so every
  // screen and the menu come to an orderly end. A pending end signal
  // (SIGTERM, SIGINT, SIGHUP) throws EndedBySignal, which main() catches.
  uint16_t read_key();
  // Shows the screen on the terminal now (no-op without one).
  void refresh();

  CellScreen& screen() { return screen_; }
  const CellScreen& screen() const { return screen_; }
  uint8_t map_attr(uint8_t attr) const;

private:
  struct WindowRecord {
    bool defined = false;
    bool open = false;
    WindowSpec spec;
    std::string title;
    TitlePlace title_place = TitlePlace::left;
    TitleBrackets title_brackets = TitleBrackets::none;
    uint8_t title_attr = 0x07;
    uint8_t text_attr = 0x07;
    int cur_col = 0, cur_row = 0;
    ScreenRect saved;
  };

  WindowRecord* record(int handle);
  const WindowRecord* record(int handle) const;
  void draw_frame(const WindowRecord& w, int left, int top, int right, int bottom);
  void draw_window(const WindowRecord& w);
  void draw_shadow(const WindowRecord& w);
  void draw_title(const WindowRecord& w);
  void animate(const WindowRecord& w);
  void pause_step();
  void place_cursor(const WindowRecord& w);
  int frame_width(const WindowRecord& w) const;

  CellScreen& screen_;
  LocalKeyboard& keyboard_;
  Terminal* terminal_;
  ColourSupport colours_;
  std::vector<WindowRecord> windows_;
  std::vector<uint16_t> field_keys_;
  bool mono_ = false;
  bool mono_mapping_ = false;
  int delay_units_ = 0;
  std::chrono::microseconds delay_unit_{std::chrono::milliseconds(4)};
  uint8_t shadow_attr_ = 0x07;
  uint16_t start_cursor_ = 0;
  uint16_t start_shape_ = cursor_shape::underline;
};

}  // namespace valtren
