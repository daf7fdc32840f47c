// The pieces every helper that starts a program needs so a test cannot hang
// on it: a deadline clock, death of the child with the test, bounded reading.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

// Not in valtren::testing: tests that name GoogleTest's ::testing from
// inside namespace valtren include this through tmux_session.h.
namespace valtren::child_process {

// Milliseconds of the steady clock, for deadlines.
inline long long steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// In a freshly forked child: die with the test, so a test killed for taking
// too long leaves no program of its own running. Call it after any change of
// user, which clears the setting.
inline void die_with_parent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent is already gone
}

// Reads both pipes until both reach end of file, so neither can fill up and
// stall the child; false when `deadline_ms` (of steady_ms) passes first.
inline bool drain(int out_fd, int err_fd, std::string& out, std::string& err,
                  long long deadline_ms) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buf[4096];
  while (open_count > 0) {
    const long long left = deadline_ms - steady_ms();
    if (left <= 0) return false;
    if (poll(fds, 2, int(left)) < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open_count;
      } else {
        sinks[i]->append(buf, std::size_t(n));
      }
    }
  }
  return true;
}

}  // namespace valtren::child_process
