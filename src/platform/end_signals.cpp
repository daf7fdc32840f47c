// The end signals' handler notes the first signal and writes a byte into a
// pipe (the self-pipe) whose read end the program's waits poll.
#include "platform/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace valtren {

namespace {

volatile sig_atomic_t pending = 0;
int wake_read = -1;
int wake_write = -1;

constexpr int end_signals[] = {SIGTERM, SIGINT, SIGHUP};

void make_pipe() {
  if (wake_read >= 0) return;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  wake_read = fds[0];
  wake_write = fds[1];
}

void on_end_signal(int sig) {
  const int saved = errno;
  if (pending == 0) pending = sig;
  if (wake_write >= 0) {
    const char byte = 1;
    (void)!write(wake_write, &byte, 1);
  }
  errno = saved;
}

}  // namespace

void catch_end_signals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  make_pipe();
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on; poll() returns all the same, and the
  // pipe wakes a poll that had not begun yet.
  action.sa_flags = SA_RESTART;
  for (int sig : end_signals) {
    struct sigaction before {};
    sigaction(sig, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

int pending_end_signal() { return pending; }

namespace {

void empty_wake_pipe() {
  if (wake_read >= 0) {
    char buffer[64];
    while (read(wake_read, buffer, sizeof buffer) > 0) {
    }
  }
  // A signal that came while the pipe was emptied is noted again.
  if (pending != 0 && wake_write >= 0) {
    const char byte = 1;
    (void)!write(wake_write, &byte, 1);
  }
}

}  // namespace

int take_end_signal() {
  // The handler notes the signal before it writes the pipe, so with none
  // noted there is nothing to take and no system call is made (the guards
  // ask this very often).
  if (pending == 0) return 0;
  const int sig = pending;
  pending = 0;
  empty_wake_pipe();
  return sig;
}

void clear_stale_end_signal_wake() {
  if (pending == 0) empty_wake_pipe();
}

int end_signal_fd() {
  make_pipe();
  return wake_read;
}

void note_end_signal(int sig) {
  make_pipe();
  on_end_signal(sig);
}

const char* end_signal_name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: break;
  }
  static char text[24];
  std::snprintf(text, sizeof text, "signal %d", sig);
  return text;
}

}  // namespace valtren
