// Figures for the local screen: writer and key decoder throughput, and how
// many bytes the terminal back end sends for a full draw, a one-cell change
// and a scrolling work area (run on a pseudo-terminal with xterm-256color).
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cell_screen.h"
#include "platform/key_decoder.h"
#include "platform/terminal.h"

using namespace valtren;
using Clock = std::chrono::steady_clock;

static double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds 1000 lines that change colour with escape sequences and writes them until at least 64 MiB
// (64 << 20 bytes) went in; the last chunk may overshoot, and the rate uses the real byte count.
static void bench_writer() {
  std::string chunk;
  for (int i = 0; i < 1000; ++i)
    chunk += "\x1b[1;3" + std::to_string(i % 8) + "mBalance: \x1b[0m" + std::to_string(i * 37) +
             " minutes and some more words on the line\r\n";
  CellScreen screen;
  screen.set_window({0, 0, 22, 79});
  size_t total = 0;
  auto start = Clock::now();
  while (total < 64u << 20) {
    screen.write(chunk);
    total += chunk.size();
  }
  double s = seconds_since(start);
  std::printf("writer: %.1f MB/s of coloured text with scrolling (%.1f ns/byte)\n",
              static_cast<double>(total) / s / 1e6, s * 1e9 / static_cast<double>(total));
}

static void bench_decoder() {
  // The rate is per key the decoder yields, not per byte fed, and the same fixed time point goes
  // to feed and next on every pass.
  const std::string keys = "\x1b[1;3P\x1bOP\x1b[21~\x1bh\x1b[5;5~abc\r\x7f\x1b[A";
  KeyDecoder decoder;
  size_t count = 0;
  auto start = Clock::now();
  auto t = Clock::time_point{};
  for (int i = 0; i < 200000; ++i) {
    decoder.feed(keys, t);
    while (decoder.next(t)) ++count;
  }
  double s = seconds_since(start);
  std::printf("key decoder: %.1f million keys/s\n", static_cast<double>(count) / s / 1e6);
}

// Reads what the terminal sent until `pipe_fd` says the step is done.
static size_t drain_step(int master, int step_fd, int ack_fd) {
  // Pty bytes are counted until the child writes to the step pipe; then the quiet tail is read and
  // Ack's destructor answers on the ack pipe, letting the child go on. End of file on the step
  // pipe returns without an answer.
  size_t bytes = 0;
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {step_fd, POLLIN, 0}};
    poll(fds, 2, 5000);
    // Pty data is handled before the step byte, so a step closes only when the pty had nothing in
    // that poll.
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) bytes += n;
      continue;
    }
    if (fds[1].revents & POLLIN) {
      char c;
      if (read(step_fd, &c, 1) <= 0) return bytes;
      struct Ack {
        int fd;
        ~Ack() { (void)!write(fd, "a", 1); }
      } ack{ack_fd};  // the next step starts once this one is counted
      // The pty hands data over a little later than the pipe: read until it
      // has been quiet for a while.
      while (poll(fds, 1, 100) > 0 && (fds[0].revents & POLLIN)) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes += n;
      }
      return bytes;
    }
    if (!(fds[0].revents | fds[1].revents)) return bytes;
  }
}

// The child runs the terminal back end on the pty and after each stage writes s and waits for a;
// the parent counts each stage in order: start-up, full draw, one changed cell, unchanged redraw,
// 200 scrolled lines, close.
static void bench_terminal() {
  int steps[2], acks[2];
  if (pipe(steps) != 0 || pipe(acks) != 0) return;
  int master;
  winsize ws{25, 80, 0, 0};
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    close(steps[0]);
    close(acks[1]);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    auto terminal = Terminal::open(ConsoleChoice::tty);
    if (!terminal) _exit(3);
    auto step = [&] {
      char c;
      (void)!write(steps[1], "s", 1);
      (void)!read(acks[0], &c, 1);
    };
    step();  // start-up done
    CellScreen screen;
    // Each row gets its own letter and rows alternate between two attributes, so the full draw has
    // colour changes to send.
    for (int r = 0; r < 25; ++r) screen.put_text(r, 0, std::string(80, static_cast<char>('A' + r)), r % 2 ? 0x1F : 0x07);
    terminal->draw(screen);
    step();
    screen.put_text(10, 40, "#", 0x4E);
    terminal->draw(screen);
    step();
    // Drawing again with nothing changed measures what a redraw costs on its own.
    terminal->draw(screen);
    step();
    screen.set_window({0, 0, 22, 79});
    screen.set_cursor(22, 0);
    for (int i = 0; i < 200; ++i) {
      screen.write("\r\nline " + std::to_string(i) + " of the work area, scrolling up under the status lines");
      terminal->draw(screen);
    }
    step();
    terminal.reset();
    step();
    _exit(0);
  }
  close(steps[1]);
  close(acks[0]);
  // These six calls must match the six step() calls in the child, which waits on the ack pipe
  // after each.
  size_t startup = drain_step(master, steps[0], acks[1]);
  size_t full = drain_step(master, steps[0], acks[1]);
  size_t one = drain_step(master, steps[0], acks[1]);
  size_t none = drain_step(master, steps[0], acks[1]);
  size_t scrolled = drain_step(master, steps[0], acks[1]);
  drain_step(master, steps[0], acks[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("terminal: the back end did not start on a pty (status %d)\n", status);
    return;
  }
  std::printf("terminal: start-up %zu bytes (what it sets up on the terminal goes with the first draw)\n",
              startup);
  std::printf("terminal: first full 80x25 draw %zu bytes, one changed cell %zu bytes, unchanged %zu bytes\n",
              full, one, none);
  // Bytes per line averaged over the 200 writes, each followed by its own draw.
  std::printf("terminal: scrolling work area %.0f bytes per line (200 lines)\n", static_cast<double>(scrolled) / 200.0);
}

int main() {
  bench_writer();
  bench_decoder();
  bench_terminal();
}
