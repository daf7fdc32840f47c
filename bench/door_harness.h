// The real door on a fresh sample board, for the benchmarks: the caller on
// a socket pair (--socket 3) or on standard input and output, the sysop's
// console on a pseudo-terminal (80x25, xterm-256color) or none, and strace
// on request.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string door_binary = VALTREN_BIN_DIR "/src/door/valtren";
const std::string sample_tool = VALTREN_BIN_DIR "/tools/valtren-sample";
// How the sample VALTEXT's pause (line 51), menu prompt (line 31) and
// amount questions (lines 32 and 39) end.
const std::string pause_end = "go on...\x1b[0;37;40m ";
const std::string menu_end = "your choice?\x1b[1;37;40m ";
const std::string amount_end = ")?\x1b[1;37;40m ";
const std::string goodbye_end = "Returning To BBS!!";

inline double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Runs a tool with its standard output thrown away; true when it ended 0.
inline bool run_quietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A benchmark's own directory, removed on every way out of main.
struct ScratchDir {
  fs::path path;
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A fresh sample board with a remote caller in `dir` (emptied first).
inline bool make_board(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  return run_quietly({sample_tool, dir.string(), "--remote"});
}

struct DoorRun {
  fs::path board = {};
  bool stdio = false;              // the caller on standard input and output
  bool terminal = false;           // standard input and output a pseudo-terminal
  bool console = false;            // the console on it (--console tty)
  std::string strace_log = {};     // run under strace -f into this file
  std::string strace_calls = {};   // strace's -e trace= list; empty: all
};

class Door {
public:
  explicit Door(const DoorRun& run) {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    std::vector<std::string> args;
    if (!run.strace_log.empty()) {
      args = {"strace", "-f", "-qq", "-s", "65536", "-o", run.strace_log};
      if (!run.strace_calls.empty()) args.push_back("-e" + std::string("trace=") + run.strace_calls);
    }
    args.insert(args.end(), {door_binary, (run.board / "host").string(), "YES"});
    if (run.stdio)
      args.insert(args.end(), {"--stdio", "--console", "none"});
    else
      args.insert(args.end(), {"--socket", "3", "--console", run.console ? "tty" : "none"});
    const std::string work = (run.board / "door").string();
    if (run.terminal || run.console) {
      winsize ws{25, 80, 0, 0};
      pid_ = forkpty(&console_, nullptr, nullptr, &ws);
    } else {
      pid_ = fork();
    }
    if (pid_ == 0) {
      int null_fd = open("/dev/null", O_RDWR);
      if (run.terminal || run.console) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
      } else if (run.stdio) {
        dup2(pair[1], 0);
        dup2(pair[1], 1);
      } else {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
      }
      dup2(null_fd, 2);
      if (!run.stdio) dup2(pair[1], 3);
      if (chdir(work.c_str()) != 0) _exit(127);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(pair[1]);
    caller_ = pair[0];
  }
  ~Door() {
    if (caller_ >= 0) close(caller_);
    if (console_ >= 0) close(console_);
    wait_exit();
  }
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;
  pid_t pid() const { return pid_; }

  // Reads until what the caller saw ends in `end` (10 s at most), keeping
  // the console's output drained.
  bool until(const std::string& end) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!ends_with(seen_, end)) {
      if (!pump(deadline)) return false;
    }
    return true;
  }
  // Drains the console until it has said nothing for `quiet_ms`.
  void settle(int quiet_ms) {
    for (;;) {
      pollfd p{console_, POLLIN, 0};
      if (console_ < 0 || poll(&p, 1, quiet_ms) <= 0) return;
      char buffer[65536];
      if (read(console_, buffer, sizeof buffer) <= 0) return;
    }
  }
  void caller_types(const std::string& keys) {
    if (write(caller_, keys.data(), keys.size()) < 0) perror("caller");
  }
  void sysop_types(const std::string& keys) {
    if (console_ >= 0 && write(console_, keys.data(), keys.size()) < 0) perror("console");
  }
  bool quit() {
    caller_types("Q\r");
    return until(goodbye_end);
  }
  int wait_exit() {
    if (pid_ <= 0) return -1;
    if (caller_ >= 0) {
      close(caller_);
      caller_ = -1;
    }
    settle(0);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

private:
  static bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }
  bool pump(Clock::time_point deadline) {
    pollfd fds[2] = {{caller_, POLLIN, 0}, {console_, POLLIN, 0}};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0 || poll(fds, console_ >= 0 ? 2 : 1, left) <= 0) return false;
    char buffer[65536];
    // The caller's side first: what the console shows must not delay what
    // the caller is timed by.
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(caller_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<size_t>(n));
    }
    if (console_ >= 0 && (fds[1].revents & POLLIN)) {
      if (read(console_, buffer, sizeof buffer) < 0) {
        close(console_);
        console_ = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int caller_ = -1;
  int console_ = -1;
  std::string seen_;
};

// Every line of an strace -f log that records one system call (not a
// signal, an exit, nor the second half of an interrupted call).
inline std::vector<std::string> traced_calls(const std::string& log) {
  std::vector<std::string> calls;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find(' ');  // after the process id
    if (at == std::string::npos) continue;
    std::string call = line.substr(line.find_first_not_of(' ', at));
    if (call.rfind("---", 0) == 0 || call.rfind("+++", 0) == 0 || call.rfind("<...", 0) == 0)
      continue;
    calls.push_back(call);
  }
  return calls;
}

}  // namespace bench
