// A scripted caller for the real door: starts valtren on one end of a
// socket pair (--socket 3, or --stdio on the same pair), sends keys, waits
// for expected output with a bounded time-out and collects the exit status
// and the sysop's messages on standard error. Never sleeps a fixed time.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.h"
#include "syscall_kill.h"

namespace valtren::testing {

struct DoorRun {
  std::string program;                   // the door to run; empty: the built one
  std::filesystem::path cwd;             // the door's working directory
  std::vector<std::string> args;         // host dir, YES/NO, extra options
  std::vector<std::string> wrapper;      // e.g. {"faketime", "-f", "+70m"}; under
                                         // strace the door runs without leak checking
  std::vector<std::pair<std::string, std::string>> env;
  bool stdio = false;                    // --stdio instead of --socket 3
  bool add_link_option = true;           // false: the test gives its own
};

class DoorCaller {
public:
  static std::string door_binary() { return VALTREN_BIN_DIR "/src/door/valtren"; }

  explicit DoorCaller(const DoorRun& run) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = run.wrapper;
    argv.push_back(run.program.empty() ? door_binary() : run.program);
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    if (run.add_link_option) {
      if (run.stdio) {
        argv.push_back("--stdio");
      } else {
        argv.push_back("--socket");
        argv.push_back("3");
      }
    }
    argv.push_back("--console");
    argv.push_back("none");
    std::vector<std::pair<std::string, std::string>> env;
    for (const std::string& word : run.wrapper)
      if (std::filesystem::path(word).filename() == "strace") env.push_back(traced_sanitizer_options());
    env.insert(env.end(), run.env.begin(), run.env.end());
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      child_process::die_with_parent(parent);
      int null_fd = open("/dev/null", O_RDWR);
      if (run.stdio) {
        dup2(pair[1], 0);
        dup2(pair[1], 1);
      } else {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(pair[1], 3);
      }
      dup2(err[1], 2);
      signal(SIGPIPE, SIG_DFL);
      if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(127);
      for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> c;
      for (auto& a : argv) c.push_back(const_cast<char*>(a.c_str()));
      c.push_back(nullptr);
      execvp(c[0], c.data());
      _exit(127);
    }
    close(pair[1]);
    close(err[1]);
    fd_ = pair[0];
    err_fd_ = err[0];
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, fcntl(err_fd_, F_GETFL) | O_NONBLOCK);
  }

  ~DoorCaller() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    if (err_fd_ >= 0) close(err_fd_);
  }
  DoorCaller(const DoorCaller&) = delete;
  DoorCaller& operator=(const DoorCaller&) = delete;

  // Sends the keys; a door that stops reading gets `timeout_ms`, then the
  // rest is dropped and the test told.
  bool send(std::string_view keys, int timeout_ms = 5000) {
    const long deadline = now_ms() + timeout_ms;
    std::size_t done = 0;
    while (done < keys.size() && fd_ >= 0) {
      ssize_t n = ::send(fd_, keys.data() + done, keys.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += std::size_t(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        const long left = deadline - now_ms();
        if (left <= 0) {
          std::fprintf(stderr, "door_caller: the door read none of %zu bytes sent for %d ms\n",
                       keys.size() - done, timeout_ms);
          return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, int(left));
      } else {
        return false;
      }
    }
    return done == keys.size();
  }

  // Waits until `text` appears in the output after the last match; the
  // match and everything before it are then used up.
  // Giving up, it says on standard error what it waited for and what came.
  bool expect(std::string_view text, int timeout_ms = 5000) {
    auto deadline = now_ms() + timeout_ms;
    for (;;) {
      std::size_t at = output_.find(text, pos_);
      if (at != std::string::npos) {
        last_skipped_ = output_.substr(pos_, at - pos_);
        pos_ = at + text.size();
        return true;
      }
      long left = deadline - now_ms();
      if (left > 0 && (read_some(int(left)) || !line_closed_)) continue;
      std::fprintf(stderr, "door_caller: gave up waiting for \"%s\" after %d ms (%s); "
                   "received since the last match: \"%s\"\n",
                   printable(text).c_str(), timeout_ms,
                   line_closed_ ? "the line closed" : "timed out",
                   printable(std::string_view(output_).substr(pos_)).c_str());
      return false;
    }
  }

  // Answers a prompt: waits for it, then sends the keys.
  bool answer(std::string_view prompt, std::string_view keys, int timeout_ms = 5000) {
    return expect(prompt, timeout_ms) && send(keys);
  }

  // Everything received so far, and what lay between the previous match and
  // the latest.
  const std::string& output() const { return output_; }
  const std::string& skipped() const { return last_skipped_; }
  // Output from the last match on.
  std::string rest() const { return output_.substr(pos_); }

  // The caller hangs up: our end of the line closes.
  void hang_up() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Exit status, or -1 when the door has not ended in time (or by a signal).
  int wait_exit(int timeout_ms = 10000) {
    auto deadline = now_ms() + timeout_ms;
    for (;;) {
      drain_errors();
      if (fd_ >= 0) read_some(0);
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        while (fd_ >= 0 && read_some(200)) {
        }
        drain_errors();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (now_ms() >= deadline) {
        std::fprintf(stderr, "door_caller: the door (pid %d) had not ended after %d ms\n",
                     int(pid_), timeout_ms);
        return -1;
      }
      pollfd p[2] = {{fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
      poll(p, 2, 20);  // a bounded wait for the child's end
    }
  }

  const std::string& errors() {
    drain_errors();
    return errors_;
  }
  pid_t pid() const { return pid_; }

private:
  static long now_ms() {
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  // Control bytes as \xNN, so a note shows what really came.
  static std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        out += char(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
        out += hex;
      }
    }
    return out;
  }
  // Whatever arrives within `timeout_ms`; false when nothing did, and then
  // line_closed_ tells whether more can come.
  bool read_some(int timeout_ms) {
    if (fd_ < 0) {
      line_closed_ = true;
      return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) line_closed_ = true;
      return false;
    }
    output_.append(buf, std::size_t(n));
    return true;
  }
  void drain_errors() {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(err_fd_, buf, sizeof buf);
      if (n <= 0) return;
      errors_.append(buf, std::size_t(n));
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int err_fd_ = -1;
  bool exited_ = false;
  bool line_closed_ = false;
  std::string output_;
  std::size_t pos_ = 0;
  std::string last_skipped_;
  std::string errors_;
};

}  // namespace valtren::testing
