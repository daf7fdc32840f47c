// Figures for the door on the sample board, each against its goal:
//   start-up: process start to the first menu prompt (goal: median < 20 ms)
//   idle: CPU used while the door waits at the menu for 10 s (goal: < 20 ms)
//   menu writes: write system calls that draw the main menu (goal: <= 4)
// The caller is a socket pair handed over as --socket 3. The write count is
// taken from strace's log of the door's system calls on descriptor 3.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string door_binary = VALTREN_BIN_DIR "/src/door/valtren";
const std::string sample_tool = VALTREN_BIN_DIR "/tools/valtren-sample";
// The sample VALTEXT's pause (line 51) and menu prompt (line 31) end so.
const std::string pause_end = "go on...\x1b[0;37;40m ";
const std::string menu_end = "your choice?\x1b[1;37;40m ";

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

bool run_tool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Door {
  pid_t pid = -1;
  int fd = -1;
  std::string seen;
  int records = 0;  // reads that returned data (one per write with SEQPACKET)

  // `tracer`: a strace log path to run the door under strace, or empty.
  Door(const fs::path& board, const std::string& tracer = "") {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    std::string host = (board / "host").string();
    pid = fork();
    if (pid == 0) {
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      dup2(pair[1], 3);
      if (chdir((board / "door").c_str()) != 0) _exit(127);
      if (!tracer.empty())
        execlp("strace", "strace", "-qq", "-s", "200000", "-e", "trace=write,writev,sendto,sendmsg",
               "-o", tracer.c_str(), door_binary.c_str(), host.c_str(), "YES", "--socket", "3",
               "--console", "none", static_cast<char*>(nullptr));
      else
        execl(door_binary.c_str(), door_binary.c_str(), host.c_str(), "YES", "--socket", "3",
              "--console", "none", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pair[1]);
    fd = pair[0];
  }
  ~Door() {
    if (fd >= 0) close(fd);
    if (pid > 0) {
      int status;
      waitpid(pid, &status, 0);
    }
  }
  // Reads until the output seen so far ends in `end` (10 s at most).
  bool until(const std::string& end) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (seen.size() < end.size() || seen.compare(seen.size() - end.size(), end.size(), end) != 0) {
      pollfd p{fd, POLLIN, 0};
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0 || poll(&p, 1, left) <= 0) return false;
      char buf[65536];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, std::size_t(n));
      ++records;
    }
    return true;
  }
  void send(const std::string& keys) {
    if (write(fd, keys.data(), keys.size()) < 0) perror("write");
  }
  void quit() {
    send("Q\r");
    until("Returning To BBS!!");
  }
};

int64_t cpu_ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t ns = -1;
  in >> ns;
  return ns;
}

}  // namespace

int main() {
  fs::path board = fs::temp_directory_path() / ("valtren-bench-" + std::to_string(getpid()));
  if (!run_tool({sample_tool, board.string(), "--remote"})) {
    std::fprintf(stderr, "cannot make the sample board with %s\n", sample_tool.c_str());
    return 1;
  }

  // Start-up, many times.
  std::vector<double> times;
  for (int i = 0; i < 31; ++i) {
    auto t0 = Clock::now();
    Door door(board);
    if (!door.until(pause_end)) {
      std::fprintf(stderr, "no welcome pause\n");
      return 1;
    }
    door.send("\r");
    if (!door.until(menu_end)) {
      std::fprintf(stderr, "no menu\n");
      return 1;
    }
    times.push_back(ms_since(t0));
    door.quit();
  }
  std::sort(times.begin(), times.end());
  std::printf("start-up to first menu prompt: median %.2f ms, min %.2f ms, max %.2f ms (%zu runs; goal: median < 20 ms)\n",
              times[times.size() / 2], times.front(), times.back(), times.size());

  // Writes that draw the menu: those to the caller after the one that ends
  // with the welcome pause, up to the one that ends with the menu prompt.
  {
    fs::path log = board / "strace.log";
    {
      Door door(board, log.string());
      if (door.until(pause_end)) {
        door.send("\r");
        door.until(menu_end);
        door.quit();
      }
    }
    std::ifstream in(log);
    std::string line;
    int count = 0;
    bool counting = false, done = false;
    while (!done && std::getline(in, line)) {
      bool to_caller = line.rfind("write(3,", 0) == 0 || line.rfind("sendto(3,", 0) == 0 ||
                       line.rfind("writev(3,", 0) == 0 || line.rfind("sendmsg(3,", 0) == 0;
      if (!to_caller) continue;
      if (counting) {
        ++count;
        if (line.find("your choice?") != std::string::npos) done = true;
      } else if (line.find("go on...") != std::string::npos) {
        counting = true;
      }
    }
    if (done)
      std::printf("write calls to draw the main menu: %d (goal: <= 4)\n", count);
    else
      std::printf("write calls to draw the main menu: not measured (strace missing or no menu)\n");
  }

  // CPU while idle at the menu.
  {
    Door door(board);
    if (door.until(pause_end)) {
      door.send("\r");
      door.until(menu_end);
      int64_t before = cpu_ns(door.pid);
      std::this_thread::sleep_for(std::chrono::seconds(10));
      int64_t after = cpu_ns(door.pid);
      std::printf("CPU used idling at the menu for 10 s: %.3f ms (goal: < 20 ms)\n", static_cast<double>(after - before) / 1e6);
      door.quit();
    }
  }
  fs::remove_all(board);
  return 0;
}
