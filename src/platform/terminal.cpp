// The ncursesw back end: draws a CellScreen on the sysop's terminal, reads
// the terminal's key bytes raw for KeyDecoder, and gives the terminal back
// as found on every way out, a crash signal included.
//
// Curses writes into a pipe, not the terminal: each update is read back
// and sent in one write, and the terminal's modes are set here, at once,
// instead of by curses with a drain for each change.
#define NCURSES_WIDECHAR 1
#include "platform/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"

namespace valtren {
namespace {

constexpr auto small_notice_time = std::chrono::seconds(10);
// How long the terminal may stay behind the screen while the caller is
// served first.
constexpr auto longest_lag = std::chrono::milliseconds(50);

// One terminal per process; signal handlers can only reach it through these.
volatile sig_atomic_t curses_active = 0;
volatile sig_atomic_t resized = 0;
bool instance_open = false;
SCREEN* curses_screen = nullptr;
FILE* curses_file = nullptr;  // what curses writes to: a pipe's write end
int curses_out = -1;          // the pipe's read end, non-blocking
// The pipe is made this large where the system allows: an update of the
// whole screen, a change of colour in every cell, stays well below it.
constexpr int pipe_wanted = 1 << 20;
// Below this, an update is sent in bands of rows, each well below it.
constexpr int pipe_whole_screen = 256 << 10;
// Most bytes curses writes for one cell: colours, blink, the glyph, a move.
constexpr int most_bytes_per_cell = 48;
// What curses wrote at its start, sent with the first update.
std::string start_output;
// The terminal's modes as found, and the ones the program runs in.
termios shell_modes{};
termios program_modes{};
// Static, so that a signal handler can send the last update too.
char send_buffer[pipe_whole_screen];

// Everything of `size` bytes to the terminal, waiting out a full one.
void write_all(const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return;  // the terminal is gone: nothing to show it on
    }
  }
}

// What waits in the pipe, read into send_buffer after `held` bytes; the
// bytes now in send_buffer (all of them while it has room).
size_t read_curses_output(size_t held) {
  while (curses_out >= 0 && held < sizeof send_buffer) {
    ssize_t n = read(curses_out, send_buffer + held, sizeof send_buffer - held);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // empty (EAGAIN)
    held += static_cast<size_t>(n);
  }
  return held;
}

// Sends what curses wrote since the last time, in one write. Also from a
// signal handler: only read() and write() there.
void send_curses_output() {
  for (;;) {
    size_t held = read_curses_output(0);
    if (held == 0) return;
    write_all(send_buffer, held);
    if (held < sizeof send_buffer) return;
  }
}

// The same, with what curses wrote at its start in front.
void send_curses_output_and_start() {
  if (start_output.empty()) return send_curses_output();
  size_t held = std::min(start_output.size(), sizeof send_buffer);
  std::memcpy(send_buffer, start_output.data(), held);
  start_output.clear();
  held = read_curses_output(held);
  write_all(send_buffer, held);
  if (held == sizeof send_buffer) send_curses_output();
}

// The modes curses would set with raw(), noecho() and nonl(): keys come
// byte by byte and unechoed, no signal keys, no CR or NL translation.
termios program_modes_from(termios t) {
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ISIG | IEXTEN | ECHO | ECHONL));
  t.c_lflag |= NOFLSH;
  t.c_iflag &= static_cast<tcflag_t>(~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR));
  t.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

constexpr int fatal_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,
                                 SIGTERM, SIGINT,  SIGHUP, SIGQUIT};
struct sigaction previous_actions[std::size(fatal_signals)];
struct sigaction previous_winch;

void give_terminal_back() {
  if (curses_active) {
    curses_active = 0;
    endwin();
    send_curses_output();
    // After the last output, which was made in the program's modes.
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &shell_modes);
  }
}

// endwin() is not async-signal-safe, but a terminal left in raw mode on
// the alternate screen is worse than the small risk; the signal is then
// raised again with its default action.
void on_fatal_signal(int sig) {
  give_terminal_back();
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_winch(int) { resized = 1; }

// Taken before curses starts, which sets handlers of its own for some of
// these signals; ours replace them and the program's are put back at the end.
void remember_handlers() {
  for (size_t i = 0; i < std::size(fatal_signals); ++i)
    sigaction(fatal_signals[i], nullptr, &previous_actions[i]);
  sigaction(SIGWINCH, nullptr, &previous_winch);
}

void install_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(fatal_signals); ++i) {
    const int sig = fatal_signals[i];
    const auto before = previous_actions[i].sa_handler;
    // A signal the program ignores (SIGHUP under nohup) stays ignored; an
    // end signal the program handles itself (to end in order) keeps its
    // handler, whatever curses set meanwhile.
    const bool end_signal = sig == SIGTERM || sig == SIGINT || sig == SIGHUP;
    if (before == SIG_IGN || (end_signal && before != SIG_DFL))
      sigaction(sig, &previous_actions[i], nullptr);
    else
      sigaction(sig, &sa, nullptr);
  }
  struct sigaction winch {};
  winch.sa_handler = on_winch;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, nullptr);
}

void remove_handlers() {
  struct sigaction current {};
  for (size_t i = 0; i < std::size(fatal_signals); ++i) {
    sigaction(fatal_signals[i], nullptr, &current);
    // Someone who set a handler after us keeps it.
    if (current.sa_handler == on_fatal_signal) sigaction(fatal_signals[i], &previous_actions[i], nullptr);
  }
  sigaction(SIGWINCH, nullptr, &current);
  if (current.sa_handler == on_winch) sigaction(SIGWINCH, &previous_winch, nullptr);
}

bool same_file(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// PC colour bits (blue = 1, red = 4) to curses colours (red = 1, blue = 4).
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Box drawing and blocks for a terminal that cannot show UTF-8.
chtype ascii_fallback(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return b;
  switch (cp437_to_unicode(b)) {
    case U'─': case U'═': return ACS_HLINE;
    case U'│': case U'║': return ACS_VLINE;
    case U'┌': case U'╔': case U'╓': case U'╒': return ACS_ULCORNER;
    case U'┐': case U'╗': case U'╖': case U'╕': return ACS_URCORNER;
    case U'└': case U'╚': case U'╙': case U'╘': return ACS_LLCORNER;
    case U'┘': case U'╝': case U'╜': case U'╛': return ACS_LRCORNER;
    case U'├': case U'╞': case U'╟': case U'╠': return ACS_LTEE;
    case U'┤': case U'╡': case U'╢': case U'╣': return ACS_RTEE;
    case U'┬': case U'╤': case U'╥': case U'╦': return ACS_TTEE;
    case U'┴': case U'╧': case U'╨': case U'╩': return ACS_BTEE;
    case U'┼': case U'╪': case U'╫': case U'╬': return ACS_PLUS;
    case U'█': case U'▄': case U'▀': case U'▌': case U'▐': case U'■': return ACS_BLOCK;
    case U'░': case U'▒': case U'▓': return ACS_CKBOARD;
    case U'·': case U'∙': case U'•': return ACS_BULLET;
    case U' ': case U'\u00A0': return ' ';
  }
  return '?';
}

}  // namespace

std::optional<ConsoleChoice> parse_console_choice(std::string_view text) {
  if (text == "tty") return ConsoleChoice::tty;
  if (text == "none") return ConsoleChoice::none;
  return std::nullopt;
}

namespace {

// Why `choice` does not call for the terminal, or null when it does.
const char* not_wanted(ConsoleChoice choice, int caller_fd) {
  if (choice == ConsoleChoice::none) return "no console asked for";
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return "standard input and output are not a terminal";
  if (choice == ConsoleChoice::automatic && caller_fd >= 0 &&
      (same_file(caller_fd, STDIN_FILENO) || same_file(caller_fd, STDOUT_FILENO)))
    return "the terminal is the caller's link";
  return nullptr;
}

}  // namespace

bool Terminal::present(ConsoleChoice choice, int caller_fd) {
  return not_wanted(choice, caller_fd) == nullptr;
}

std::unique_ptr<Terminal> Terminal::open(ConsoleChoice choice, std::string* why, int caller_fd) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return std::unique_ptr<Terminal>();
  };
  if (const char* reason = not_wanted(choice, caller_fd)) return refuse(reason);
  if (instance_open) return refuse("the terminal is already in use");
  std::unique_ptr<Terminal> terminal(new Terminal);
  if (!terminal->start(why)) return nullptr;
  return terminal;
}

namespace {

// The pipe curses writes into: its write end as a FILE for newterm(), the
// read end in curses_out, and its size; null and *why set when there is
// none. A pipe, not a file: a file size limit (ulimit -f) does not apply.
FILE* open_curses_pipe(int& size, std::string* why) {
  int fds[2];
  FILE* file = nullptr;
  if (pipe2(fds, O_CLOEXEC) == 0) {
    file = fdopen(fds[1], "w");
    if (!file) {
      close(fds[0]);
      close(fds[1]);
    }
  }
  if (!file) {
    if (why) *why = std::string("no pipe for the screen: ") + std::strerror(errno);
    return nullptr;
  }
  // The write end blocks as the terminal would; it never fills, as the
  // pipe is larger than an update (or updates are cut to fit it).
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  for (int wanted = pipe_wanted; wanted >= pipe_whole_screen; wanted /= 2)
    if (fcntl(fds[0], F_SETPIPE_SZ, wanted) >= 0) break;
  size = fcntl(fds[0], F_GETPIPE_SZ);
  if (size <= 0) size = 4096;
  curses_out = fds[0];
  return file;
}

void close_curses_pipe() {
  if (curses_file) std::fclose(curses_file);
  curses_file = nullptr;
  if (curses_out >= 0) close(curses_out);
  curses_out = -1;
  start_output.clear();
}

}  // namespace

bool Terminal::start(std::string* why) {
  // Only the character type: number formats and collation stay "C" for
  // the rest of the program.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    if (why) *why = "TERM is not set";
    return false;
  }
  if (tcgetattr(STDOUT_FILENO, &shell_modes) != 0) {
    if (why) *why = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  int pipe_size = 0;
  curses_file = open_curses_pipe(pipe_size, why);
  if (!curses_file) return false;
  // Rows of the screen one update may carry so that it fits the pipe.
  rows_per_update_ = std::max(1, pipe_size / (CellScreen::cols * most_bytes_per_cell));
  remember_handlers();
  // Curses takes its modes and size from the descriptor it writes to; on
  // a pipe it sets neither, and both are done here.
  curses_screen = newterm(nullptr, curses_file, stdin);
  if (!curses_screen) {
    close_curses_pipe();
    if (why) *why = std::string("the terminal type ") + term + " is unknown";
    return false;
  }
  instance_open = true;
  curses_active = 1;
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(give_terminal_back);  // exit() without the destructor
    exit_hook = true;
  }
  install_handlers();
  // Nothing of ours is queued on the terminal yet: no drain to wait for.
  program_modes = program_modes_from(shell_modes);
  tcsetattr(STDOUT_FILENO, TCSANOW, &program_modes);
  noecho();
  nonl();
  // Keys are read raw and decoded by KeyDecoder; curses only draws, and
  // never stops an update to look for typed keys.
  typeahead(-1);
  keypad(stdscr, FALSE);
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  // Until its first return from endwin(), curses sends each line of an
  // update on its own; taken through that return now, it sends an update
  // whole. What endwin() wrote is dropped, what the start wrote (the
  // alternate character set enabled, say) goes out with the first update,
  // and the return sets the terminal up again at its real size. Colours
  // start after it, so that the return resets no palette.
  start_output.assign(send_buffer, read_curses_output(0));
  endwin();
  read_curses_output(0);
  refresh();
  if (::has_colors() && start_color() == OK && COLOR_PAIRS >= 65) {
    colors_ = true;
    bright_colors_ = COLORS >= 16 && COLOR_PAIRS >= 129;
  }
  // ESCDELAY is curses' own variable for how long a lone ESC waits.
  if (const char* delay = std::getenv("ESCDELAY"); delay && std::atoi(delay) > 0)
    decoder_.set_esc_timeout(std::chrono::milliseconds(std::atoi(delay)));
  lines_ = LINES;
  columns_ = COLS;
  if (too_small()) small_notice_until_ = std::chrono::steady_clock::now() + small_notice_time;
  erase();
  // The first update clears the screen again, now in the screen's colours.
  clearok(curscr, TRUE);
  invalidate();
  return true;
}

Terminal::~Terminal() {
  if (!suspended_) {
    curs_set(1);
    give_terminal_back();
  }
  remove_handlers();
  delscreen(curses_screen);
  curses_screen = nullptr;
  close_curses_pipe();
  instance_open = false;
}

void Terminal::invalidate() { drawn_valid_ = false; }

void Terminal::beep() {
  if (suspended_) return;
  ::beep();
  send_curses_output();
}

void Terminal::resize_if_needed() {
  if (!resized) return;
  resized = 0;
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  const bool was_small = too_small();
  lines_ = LINES;
  columns_ = COLS;
  if (too_small() && !was_small)
    small_notice_until_ = std::chrono::steady_clock::now() + small_notice_time;
  clearok(curscr, TRUE);
  invalidate();
}

bool Terminal::too_small() const {
  return lines_ < CellScreen::rows || columns_ < CellScreen::cols;
}

void Terminal::draw_small_notice() {
  std::string text = "Terminal " + std::to_string(columns_) + "x" + std::to_string(lines_) +
                     " is smaller than " + std::to_string(CellScreen::cols) + "x" +
                     std::to_string(CellScreen::rows) + ":";
  if (lines_ < CellScreen::rows)
    text += " " + std::to_string(CellScreen::rows - lines_) + " bottom row(s) not shown";
  if (columns_ < CellScreen::cols)
    text += std::string(lines_ < CellScreen::rows ? "," : "") + " " +
            std::to_string(CellScreen::cols - columns_) + " right column(s) not shown";
  text.resize(static_cast<size_t>(std::max(columns_, 1)), ' ');
  attrset(A_REVERSE);
  mvaddnstr(lines_ - 1, 0, text.c_str(), columns_);
  attrset(A_NORMAL);
}

void Terminal::curses_look(Cell& cell, attr_t& attrs, short& pair) {
  int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
  attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  pair = 0;
  if (colors_) {
    pair = static_cast<short>(1 + (bright_colors_ ? fg : fg & 7) * 8 + bg);
    if (!bright_colors_ && (fg & 8)) attrs |= A_BOLD;
    // A pair is made when first used: most screens use a few of them.
    if (!pair_made_[static_cast<size_t>(pair)]) {
      init_pair(pair, static_cast<short>(curses_colour[fg & 7] + (bright_colors_ ? fg & 8 : 0)),
                curses_colour[bg]);
      pair_made_[static_cast<size_t>(pair)] = true;
    }
  } else {
    // Monochrome: light on dark as plain, anything on a coloured background
    // reversed, bright as bold, blue-on-black underlined as on an MDA.
    if (bg) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    if (!bg && (fg & 7) == 1) attrs |= A_UNDERLINE;
    if (!bg && fg == 0) cell.ch = ' ';  // black on black shows nothing
  }
}

void Terminal::draw_cells(int row, int col, const Cell* cells, int count) {
  if (utf8_) {
    cchar_t run[CellScreen::cols];
    for (int i = 0; i < count; ++i) {
      Cell cell = cells[i];
      attr_t attrs;
      short pair;
      curses_look(cell, attrs, pair);
      // As setcchar() fills it, without measuring a string per cell.
      run[i] = cchar_t{};
      run[i].attr = attrs | static_cast<attr_t>(COLOR_PAIR(pair));
      run[i].chars[0] = static_cast<wchar_t>(cp437_to_unicode(cell.ch));
      run[i].ext_color = pair;
    }
    mvadd_wchnstr(row, col, run, count);
  } else {
    chtype run[CellScreen::cols + 1];
    for (int i = 0; i < count; ++i) {
      Cell cell = cells[i];
      attr_t attrs;
      short pair;
      curses_look(cell, attrs, pair);
      run[i] = ascii_fallback(cell.ch) | attrs | COLOR_PAIR(pair);
    }
    run[count] = 0;
    mvaddchnstr(row, col, run, count);
  }
}

void Terminal::place_cursor(const CellScreen& screen) {
  uint16_t shape = screen.cursor_shape();
  if (!drawn_valid_ || shape != drawn_shape_) {
    if (!screen.cursor_visible())
      curs_set(0);
    else
      curs_set(((shape >> 8) & 0x1F) <= 2 ? 2 : 1);  // starts near the top: a block
    drawn_shape_ = shape;
  }
  int row = screen.cursor_row(), col = screen.cursor_col();
  if (row < lines_ && col < columns_) move(row, col);
  drawn_cursor_ = screen.cursor();
}

void Terminal::draw(const CellScreen& screen, const std::function<bool()>& give_way) {
  if (suspended_) return;
  resize_if_needed();
  if (screen.bell_count() != drawn_bells_) {
    if (screen.bell_count() > drawn_bells_) ::beep();
    drawn_bells_ = screen.bell_count();
  }
  const bool notice = too_small() && std::chrono::steady_clock::now() < small_notice_until_;
  if (small_notice_shown_ && !notice) {
    small_notice_shown_ = false;
    invalidate();  // the row under the notice is drawn again
  }
  if (drawn_valid_ && screen.version() == drawn_version_ && !behind_since_) return;
  // The notice keeps the terminal's last row while it shows.
  int rows = std::min<int>(CellScreen::rows, notice ? lines_ - 1 : lines_);
  int cols = std::min<int>(CellScreen::cols, columns_);
  // Every cell is drawn again: start from blanks, so that a repaint of the
  // whole terminal carries no more than the screen's own cells.
  if (!drawn_valid_) erase();
  for (int r = 0; r < rows; ++r) {
    // A pipe too small for a whole screen takes the update in bands.
    if (r > 0 && r % rows_per_update_ == 0) {
      refresh();
      send_curses_output_and_start();
    }
    // Runs of changed cells go to curses a run at a time.
    Cell changed[CellScreen::cols];
    int first = -1;
    for (int c = 0; c <= cols; ++c) {
      if (c < cols) {
        Cell& drawn = drawn_[r * CellScreen::cols + c];
        const Cell& now = screen.cell(r, c);
        if (!drawn_valid_ || drawn != now) {
          if (first < 0) first = c;
          changed[c - first] = now;
          drawn = now;
          continue;
        }
      }
      if (first >= 0) draw_cells(r, first, changed, c - first);
      first = -1;
    }
  }
  if (notice) {
    draw_small_notice();
    small_notice_shown_ = true;  // when it goes, everything is drawn again
  }
  place_cursor(screen);
  drawn_valid_ = true;
  // Curses' own work on the update is the costly part: a caller whose key
  // came meanwhile is served first, and the update goes with the next
  // draw, a short while later at most.
  const auto now = std::chrono::steady_clock::now();
  if (give_way && (!behind_since_ || now - *behind_since_ < longest_lag) && give_way()) {
    if (!behind_since_) behind_since_ = now;
    return;
  }
  behind_since_.reset();
  drawn_version_ = screen.version();
  refresh();
  send_curses_output_and_start();
}

void Terminal::suspend(const CellScreen* shown) {
  if (suspended_) return;
  curs_set(1);
  give_terminal_back();
  suspended_ = true;
  if (!shown) return;
  int last = CellScreen::rows - 1;
  auto blank_row = [shown](int r) {
    for (int c = 0; c < CellScreen::cols; ++c)
      if (shown->cell(r, c).ch != ' ' && shown->cell(r, c).ch != 0) return false;
    return true;
  };
  while (last >= 0 && blank_row(last)) --last;
  for (int r = 0; r <= last; ++r) {
    std::string line;
    for (int c = 0; c < CellScreen::cols; ++c) {
      uint8_t ch = shown->cell(r, c).ch;
      line += utf8_ ? cp437_to_utf8(ch) : std::string(1, ch >= 0x20 && ch < 0x7F ? ch : ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::fputs((line + "\n").c_str(), stdout);
  }
  std::fflush(stdout);
}

void Terminal::resume() {
  if (!suspended_) return;
  tcsetattr(STDOUT_FILENO, TCSANOW, &program_modes);
  curses_active = 1;
  suspended_ = false;
  resized = 1;  // the child may have changed the size
  clearok(curscr, TRUE);
  invalidate();
}

void Terminal::read_input() {
  if (input_closed_ || suspended_) return;
  char buffer[256];
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  while (poll(&pfd, 1, 0) > 0) {
    if (!(pfd.revents & POLLIN)) {
      input_closed_ = true;  // hung up or error
      return;
    }
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      input_closed_ = n == 0 || (errno != EINTR && errno != EAGAIN);
      return;
    }
    decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), KeyDecoder::Clock::now());
  }
}

bool Terminal::key_waiting() {
  if (ready_) return true;
  read_input();
  ready_ = decoder_.next(KeyDecoder::Clock::now());
  // A partial sequence (a lone ESC so far) is finished or given up within
  // the short escape timeout, so a waiting caller never sees half a key.
  while (!ready_ && !decoder_.empty() && !input_closed_ && !suspended_) {
    auto left = *decoder_.deadline() - KeyDecoder::Clock::now();
    int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (ms > 0) poll(&pfd, 1, ms);
    read_input();
    ready_ = decoder_.next(KeyDecoder::Clock::now());
  }
  if (!ready_ && !decoder_.empty()) ready_ = decoder_.next(*decoder_.deadline());
  return ready_.has_value();
}

uint16_t Terminal::read_key() {
  if (!key_waiting()) return 0;
  uint16_t key = *ready_;
  ready_.reset();
  return key;
}

std::optional<uint16_t> Terminal::peek_key() {
  if (!key_waiting()) return std::nullopt;
  return ready_;
}

int Terminal::wait_fd() const { return input_closed_ ? -1 : STDIN_FILENO; }

}  // namespace valtren
