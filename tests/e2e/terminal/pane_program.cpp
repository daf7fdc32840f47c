// The program the tmux tests run in a pane: a CellScreen with frames, all
// colours and CP437 glyphs on the terminal back end, keys shown as words.
// Started as "e2e_terminal --pane DUMPFILE"; see main.cpp.
#include "pane_program.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "platform/cell_screen.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/screen_slot.h"
#include "platform/terminal.h"

namespace valtren {
namespace {

void draw_demo(CellScreen& s) {
  s.fill({0, 0, 4, 41}, Cell{' ', 0x1F});
  s.put_text(0, 0, "\xC9" + std::string(40, '\xCD') + "\xBB", 0x1F);
  s.put_text(4, 0, "\xC8" + std::string(40, '\xCD') + "\xBC", 0x1F);
  for (int r = 1; r <= 3; ++r) {
    s.put_text(r, 0, "\xBA", 0x1F);
    s.put_text(r, 41, "\xBA", 0x1F);
  }
  s.put_text(0, 13, "\xB9 Console test \xCC", 0x1E);
  for (int fg = 0; fg < 16; ++fg) s.put_text(1, 2 + fg, std::string(1, "0123456789ABCDEF"[fg]), static_cast<uint8_t>(fg));
  for (int bg = 0; bg < 8; ++bg) s.put_text(2, 2 + bg, "#", static_cast<uint8_t>(bg << 4 | 0x0E));
  s.put_text(2, 12, "blink", 0x8E);
  s.put_text(3, 2, utf8_to_cp437("░▒▓█ é ü ½ ☺ ← ┌─┐"), 0x1F);
  // A shadow as the window kit draws it.
  s.recolor({1, 42, 5, 43}, 0x08);
  s.set_attribute(0x70);
  s.set_window({23, 0, 24, 79});
  s.clear_window();
  s.write_at(23, 2, "(Local) - TEST CALLER - HOMETOWN ");
  s.put_text(23, 0, "1 ", 0x4E);
  s.write("\nN  ALT-H=Help");
  s.set_attribute(0x07);
  s.set_window({6, 0, 22, 79});
  s.set_cursor(6, 0);
  s.write("Ready\r\n");
}

// Every cell of the screen a glyph (letters, box lines, shades) in an
// attribute of its own, the 256 in turn.
void fill_every_attribute(CellScreen& s) {
  static const std::string glyphs = "AbC" "\xB0\xB1\xB2\xDB" "\xC9\xCD\xBB\xBA\xC4" "12#@";
  for (int r = 0; r < CellScreen::rows; ++r)
    for (int c = 0; c < CellScreen::cols; ++c) {
      const int n = r * CellScreen::cols + c;
      s.put_text(r, c, std::string(1, glyphs[static_cast<size_t>(n) % glyphs.size()]),
                 static_cast<uint8_t>(n % 256));
    }
}

void dump(const CellScreen& s, const std::string& path) {
  {
    std::ofstream out(path + ".tmp", std::ios::trunc);
    out << s.text_dump() << s.attr_dump() << "cursor " << s.cursor() << "\n";
  }
  std::rename((path + ".tmp").c_str(), path.c_str());
}

void run_child(const std::string& dump_path) {
  std::string command = "stty -g > '" + dump_path + ".child'; echo CHILD-RAN; read answer";
  int status = std::system(command.c_str());
  (void)status;  // the shell's status does not matter, as with the door's
}

}  // namespace

int run_pane_program(const std::string& dump_path) {
  std::string why;
  auto terminal = Terminal::open(ConsoleChoice::tty, &why);
  if (!terminal) {
    std::fprintf(stderr, "no console: %s\n", why.c_str());
    return 3;
  }
  CellScreen screen;
  draw_demo(screen);
  // The dump first: once the pane shows a screen, its dump is there.
  dump(screen, dump_path);
  terminal->draw(screen);
  int count = 0;
  for (;;) {
    pollfd pfd{terminal->wait_fd(), POLLIN, 0};
    if (pfd.fd < 0) return 4;
    poll(&pfd, 1, 1000);
    while (terminal->key_waiting()) {
      uint16_t key = terminal->read_key();
      char line[64];
      std::snprintf(line, sizeof line, "n=%d last=%04X", ++count, key);
      screen.put_text(5, 0, std::string(line) + "   ", 0x07);
      screen.write(std::string("key ") + (line + 2) + "\r\n");
      switch (key) {
        case keys::alt_x: return 0;
        case 0x2E43: std::abort();                // 'C'
        case 0x1454: std::raise(SIGTERM); break;  // 'T'
        case 0x2F56: std::raise(SIGSEGV); break;  // 'V'
        case 0x3042: screen.write("\a"); break;   // 'B'
        case 0x2146:                                // 'F', the key still told
          fill_every_attribute(screen);
          screen.put_text(5, 0, std::string(line) + "   ", 0x07);
          break;
        case 0x2247:                              // 'G': gives way, as to a caller's key
          dump(screen, dump_path);
          terminal->draw(screen, [] { return true; });
          std::ofstream(dump_path + ".gave") << count << "\n";
          continue;
        case 0x1157:                              // 'W': gives way again, too late
          std::this_thread::sleep_for(std::chrono::milliseconds(60));
          dump(screen, dump_path);
          terminal->draw(screen, [] { return true; });
          continue;
        case 0x1F53: {                            // 'S': as the door's shell does
          ScreenSaveSlot slot;
          if (!slot.save_local_screen(screen)) return 5;
          screen.clear_window();
          screen.write_at(0, 0, "Type EXIT to return to Door...");
          terminal->draw(screen);
          terminal->suspend(&screen);
          run_child(dump_path);
          terminal->resume();
          slot.restore_local_screen(screen);
          screen.write("back from child\r\n");
          break;
        }
      }
      dump(screen, dump_path);
      terminal->draw(screen);
    }
  }
}

}  // namespace valtren
