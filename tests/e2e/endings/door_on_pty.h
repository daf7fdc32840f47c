// The real door with a pseudo-terminal of its own: either the caller's line
// (--stdio on the pty, as under a telnet daemon) or the sysop's console
// (the caller then on a socket pair, --socket 3). The test keeps the pty's
// far side open, so it can compare the terminal's settings before and after,
// reads everything the door writes, and never sleeps a fixed time.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valtren::testing {

struct PtyDoorRun {
  std::filesystem::path cwd;
  std::vector<std::string> args;  // host dir, YES/NO, further options
  std::vector<std::pair<std::string, std::string>> env;
  bool caller_on_pty = true;  // false: the pty is the console, the caller a socket
  unsigned short rows = 25, cols = 80;
};

class PtyDoor {
public:
  static std::string door_binary() { return VALTREN_BIN_DIR "/src/door/valtren"; }

  explicit PtyDoor(const PtyDoorRun& run) : caller_on_pty_(run.caller_on_pty) {
    winsize size{run.rows, run.cols, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    // The door gets the slave as 0 and 1 only: a master it held itself
    // would keep the pty from ever hanging up.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    tcgetattr(slave_, &settings_at_start_);
    flags_at_start_ = fcntl(slave_, F_GETFL);
    int pair[2] = {-1, -1};
    if (!caller_on_pty_ && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv{door_binary()};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    if (caller_on_pty_) {
      argv.insert(argv.end(), {"--stdio", "--console", "none"});
    } else {
      argv.insert(argv.end(), {"--socket", "3"});
    }
    pid_ = fork();
    if (pid_ == 0) {
      // A session of its own with the pty as its terminal, as a telnet
      // daemon or a login gives it.
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(err[1], 2);
      if (!caller_on_pty_) dup2(pair[1], 3);
      signal(SIGPIPE, SIG_DFL);
      if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(127);
      for (auto& [k, v] : run.env) setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> c;
      for (auto& a : argv) c.push_back(const_cast<char*>(a.c_str()));
      c.push_back(nullptr);
      execv(c[0], c.data());
      _exit(127);
    }
    close(err[1]);
    err_ = err[0];
    if (!caller_on_pty_) {
      close(pair[1]);
      socket_ = pair[0];
    }
    for (int fd : {master_, err_, socket_})
      if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  ~PtyDoor() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, err_, socket_})
      if (fd >= 0) close(fd);
  }
  PtyDoor(const PtyDoor&) = delete;
  PtyDoor& operator=(const PtyDoor&) = delete;

  pid_t pid() const { return pid_; }
  // Closes the test's side of everything (the pty hangs up) and leaves the
  // door running; the caller then waits for pid() itself.
  void release() {
    for (int* fd : {&master_, &slave_, &err_, &socket_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    exited_ = true;
  }
  // The pty's settings when the test made it (before the door ran).
  const termios& settings_at_start() const { return settings_at_start_; }
  int flags_at_start() const { return flags_at_start_; }
  termios settings_now() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  int flags_now() const { return fcntl(slave_, F_GETFL); }
  static bool same(const termios& a, const termios& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  // What the caller types, and what the sysop types on the console.
  void caller_types(std::string_view bytes) { write_all(caller_on_pty_ ? master_ : socket_, bytes); }
  void sysop_types(std::string_view bytes) { write_all(master_, bytes); }

  // Waits until `text` has come to the caller (or the console) after the
  // previous match; the match and what came before it are used up.
  bool caller_expect(std::string_view text, int timeout_ms = 5000) {
    return expect(caller_on_pty_ ? pty_out_ : socket_out_, caller_on_pty_ ? pty_pos_ : socket_pos_,
                  text, timeout_ms);
  }
  bool console_expect(std::string_view text, int timeout_ms = 5000) {
    return expect(pty_out_, pty_pos_, text, timeout_ms);
  }
  // Everything the console has shown so far.
  const std::string& console_output() const { return pty_out_; }
  // Everything the caller has received since the last match.
  std::string caller_rest() const {
    return caller_on_pty_ ? pty_out_.substr(pty_pos_) : socket_out_.substr(socket_pos_);
  }

  // Exit status, or -1 when the door has not ended in time or was killed.
  int wait_exit(int timeout_ms = 10000) {
    const long deadline = now_ms() + timeout_ms;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (pump(100)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (now_ms() >= deadline) return -1;
      pump(20);
    }
  }
  const std::string& errors() {
    pump(0);
    return errors_;
  }

private:
  static long now_ms() {
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  static void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty() && fd >= 0) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(size_t(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
      } else {
        return;
      }
    }
  }
  // Reads whatever the door has written within `timeout_ms`; true if any.
  bool pump(int timeout_ms) {
    pollfd p[3] = {{master_, POLLIN, 0}, {socket_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* sinks[3] = {&pty_out_, &socket_out_, &errors_};
    if (poll(p, 3, timeout_ms) <= 0) return false;
    bool got = false;
    for (int i = 0; i < 3; ++i) {
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = ::read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, size_t(n));
        got = true;
      }
    }
    return got;
  }
  bool expect(const std::string& out, size_t& pos, std::string_view text, int timeout_ms) {
    const long deadline = now_ms() + timeout_ms;
    for (;;) {
      size_t at = out.find(text, pos);
      if (at != std::string::npos) {
        pos = at + text.size();
        return true;
      }
      long left = deadline - now_ms();
      if (left <= 0) return false;
      pump(int(std::min(left, 50L)));
    }
  }

  bool caller_on_pty_;
  int master_ = -1, slave_ = -1, err_ = -1, socket_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios settings_at_start_{};
  int flags_at_start_ = 0;
  std::string pty_out_, socket_out_, errors_;
  size_t pty_pos_ = 0, socket_pos_ = 0;
};

}  // namespace valtren::testing
