// A caller who connects and never reads: the real door on a socket whose
// far end takes nothing, its clock moved by libfaketime. The time limit and
// the stall time-out each end the call as a lost carrier, the process ends
// and the line is let go, so the node is free again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "door_board.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;
const char* libfaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

long now_ms() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The door on one end of a socket pair whose other end the test holds and
// never reads. The door's end keeps only a few kilobytes in the kernel.
class SilentCaller {
public:
  SilentCaller(const DoorBoard& b, const fs::path& offset_file, std::vector<std::string> options) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    int small = 4096;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv{VALTREN_BIN_DIR "/src/door/valtren", b.host.string(), "YES",
                                  "--socket", "3", "--console", "none"};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pair[1], 3);
      dup2(err[1], 2);
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      if (chdir(b.door.c_str()) != 0) _exit(127);
      setenv("TZ", "UTC", 1);
      // Both clocks move with the file, the monotonic one too: the stall
      // is timed on it.
      setenv("LD_PRELOAD", libfaketime, 1);
      setenv("FAKETIME_TIMESTAMP_FILE", offset_file.c_str(), 1);
      setenv("FAKETIME_NO_CACHE", "1", 1);
      std::vector<char*> c;
      for (auto& a : argv) c.push_back(a.data());
      c.push_back(nullptr);
      execv(c[0], c.data());
      _exit(127);
    }
    close(pair[1]);
    close(err[1]);
    fd_ = pair[0];
    err_ = err[0];
    fcntl(err_, F_SETFL, O_NONBLOCK);
  }
  ~SilentCaller() {
    if (pid_ > 0 && status_ == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    if (err_ >= 0) close(err_);
  }

  // A key, which also wakes a door that is waiting.
  void press(char key) { (void)!send(fd_, &key, 1, MSG_NOSIGNAL | MSG_DONTWAIT); }
  // Waits until the door has said something (it is up and talking).
  bool door_talks() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 10000) == 1;
  }
  // The exit status once the door has ended within `ms`; -2 while it runs.
  int ended_within(int ms) {
    const long deadline = now_ms() + ms;
    do {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
      }
      pollfd p{err_, POLLIN, 0};
      poll(&p, 1, 20);
      drain_errors();
    } while (now_ms() < deadline);
    return -2;
  }
  const std::string& errors() {
    drain_errors();
    return errors_;
  }
  // Reads the line to its end: true when the door let go of it (end of
  // file, or a reset for the keys it left unread).
  bool line_let_go() {
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    for (const long deadline = now_ms() + 5000; now_ms() < deadline;) {
      char buf[65536];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0 && errno != EAGAIN) return false;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 100);
    }
    return false;
  }

private:
  void drain_errors() {
    char buf[4096];
    ssize_t n;
    while ((n = read(err_, buf, sizeof buf)) > 0) errors_.append(buf, size_t(n));
  }
  pid_t pid_ = -1;
  int fd_ = -1, err_ = -1;
  int status_ = -2;
  std::string errors_;
};

// A welcome screen far larger than the line holds.
void give_a_long_welcome(DoorBoard& b, int16_t minutes_left) {
  b.set_minutes_left(minutes_left);
  std::string welcome;
  for (int i = 0; welcome.size() < 512 * 1024; ++i)
    welcome += "Line " + std::to_string(i) + " of a welcome the caller never reads.\r\n";
  b.display_files = {{"WELCOME", welcome}};
  b.write();
}

TEST(StalledCaller, TheTimeLimitAndTheStallTimeOutEachEndTheCall) {
  struct Case {
    const char* what;
    int16_t minutes_left;
    std::vector<std::string> options;
    std::string why;  // the sysop's note before "Carrier Lost..."
  } cases[] = {
      {"stall time-out", 60, {"--stall-minutes", "1"}, "The caller's output stood still for "},
      {"time limit", 1, {"--stall-minutes", "30"},
       "Time limit passed while the caller's output stood still\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorBoard b;
    give_a_long_welcome(b, c.minutes_left);
    const auto host_before = std::make_pair(b.pcboard_now(), b.users_now());
    const fs::path offset = b.dir / "offset";
    write_all(offset, std::string("+0\n"));
    SilentCaller caller(b, offset, c.options);
    ASSERT_TRUE(caller.door_talks());
    // The clock moves half a minute at a time; a key wakes the door to look.
    // (The door's own two seconds after a lost carrier let the clock run on.)
    int status = -2;
    for (int at = 30; at <= 900 && status == -2; at += 30) {
      write_all(offset, "+" + std::to_string(at) + "\n");
      caller.press('x');
      status = caller.ended_within(500);
    }
    ASSERT_EQ(status, 0) << caller.errors();
    const std::string& errors = caller.errors();
    ASSERT_EQ(errors.rfind(c.why, 0), 0u) << errors;
    EXPECT_NE(errors.find("Carrier Lost...\r\n"), std::string::npos) << errors;
    if (c.minutes_left == 60) {
      // Stood still for the minute asked for, and not a step of the clock more.
      const int seconds = std::stoi(errors.substr(c.why.size()));
      EXPECT_GE(seconds, 60) << errors;
      EXPECT_LT(seconds, 90) << errors;
    }
    EXPECT_TRUE(caller.line_let_go());
    EXPECT_EQ(std::make_pair(b.pcboard_now(), b.users_now()), host_before);
  }
}

}  // namespace
}  // namespace valtren::testing
