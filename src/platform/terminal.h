// The sysop's terminal (ncursesw): shows a CellScreen and reads keys as BIOS
// key words. Curses stays behind this header.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cell_screen.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace valtren {

// What `--console` asked for.
enum class ConsoleChoice { automatic, tty, none };
// "tty" or "none"; nothing for anything else.
std::optional<ConsoleChoice> parse_console_choice(std::string_view text);

class Terminal : public LocalKeyboard {
public:
  // Takes over standard input and output. Nothing (and *why set) when
  // `choice` is none, when automatic and they are not both a terminal, or
  // when curses cannot start. `caller_fd`, when given, is the caller link's
  // descriptor: automatic then also answers nothing if it is standard input
  // or output. Only one Terminal may exist at a time.
  static std::unique_ptr<Terminal> open(ConsoleChoice choice, std::string* why = nullptr,
                                        int caller_fd = -1);
  // True when open() with the same arguments finds a terminal it should
  // take: a failed open() then means the terminal cannot be used (TERM
  // unset or unknown), not that there was none.
  static bool present(ConsoleChoice choice, int caller_fd = -1);
  // Leaves the terminal as it was found.
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Shows what changed since the last draw (cells, cursor place and shape)
  // and beeps for each new BEL; does nothing when the screen's version and
  // bell count are unchanged. When `give_way` says yes, asked once the
  // update is made ready, the terminal is left behind and the next draw
  // shows it all; not for longer than 50 ms.
  void draw(const CellScreen& screen, const std::function<bool()>& give_way = nullptr);
  // Forgets what is on the terminal, so the next draw repaints everything.
  void invalidate();
  void beep();

  // Hands the terminal to a child program: curses steps aside, the terminal
  // is back in the mode it was found in, and `shown` (when given) is printed
  // as plain lines (trailing blank rows left out) so the child's output
  // follows it as on a PC screen.
  void suspend(const CellScreen* shown = nullptr);
  // Takes the terminal back; the next draw repaints everything.
  void resume();
  bool suspended() const { return suspended_; }

  // LocalKeyboard. A lone Esc is told from a key sequence by waiting at
  // most the decoder's Esc timeout (100 ms, or ESCDELAY milliseconds as
  // for curses programs) inside key_waiting()/read_key().
  bool key_waiting() override;
  uint16_t read_key() override;
  int wait_fd() const override;
  std::optional<uint16_t> peek_key() override;

  bool has_colors() const { return colors_; }
  // The terminal's size when it was last drawn on (or started).
  int rows() const { return lines_; }
  int columns() const { return columns_; }

private:
  Terminal() = default;
  bool start(std::string* why);
  void read_input();
  void resize_if_needed();
  // The curses attributes and colour pair for `cell` (whose glyph a
  // monochrome terminal may blank), the pair made on first use.
  void curses_look(Cell& cell, unsigned& attrs, short& pair);
  // `count` cells from (row, col) on, as curses cells in one call.
  void draw_cells(int row, int col, const Cell* cells, int count);
  void place_cursor(const CellScreen& screen);

  bool too_small() const;
  void draw_small_notice();

  KeyDecoder decoder_;
  // A terminal smaller than the screen is told on its last row for a while
  // after it starts or shrinks: the rest of the screen is otherwise
  // silently missing.
  std::chrono::steady_clock::time_point small_notice_until_{};
  bool small_notice_shown_ = false;
  std::optional<uint16_t> ready_;
  bool colors_ = false;
  bool bright_colors_ = false;  // 16 colours, else bold for bright
  std::array<bool, 129> pair_made_{};  // colour pairs given to curses
  bool suspended_ = false;
  bool input_closed_ = false;  // the terminal went away (EOF on input)
  bool drawn_valid_ = false;
  bool utf8_ = true;
  uint64_t drawn_version_ = 0;
  // Since when the terminal is behind the screen (a draw gave way).
  std::optional<std::chrono::steady_clock::time_point> behind_since_;
  uint64_t drawn_bells_ = 0;
  std::array<Cell, CellScreen::rows * CellScreen::cols> drawn_{};
  uint16_t drawn_cursor_ = 0;
  uint16_t drawn_shape_ = 0;
  int lines_ = 0, columns_ = 0;
  int rows_per_update_ = CellScreen::rows;  // rows one update may carry
};

}  // namespace valtren
