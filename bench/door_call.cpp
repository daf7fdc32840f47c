// Figures for the door on the sample board, each against its goal:
//   start-up: process start to the first menu prompt (goal: median < 20 ms)
//   menu writes: write system calls that draw the main menu (goal: <= 4)
//   idle: CPU used while the door waits at the menu for 10 s (goal: < 20 ms)
//   system calls of a short call over a socket and over standard input and
//   output, less those that start any run of the program (goal: at most
//   200 each)
// The caller is a socket pair handed over as --socket 3 (or given as
// standard input and output with --stdio); counts come from strace's log
// of the door's system calls.
#include <algorithm>
#include <fstream>
#include <thread>

#include "door_harness.h"

using namespace bench;

namespace {

int64_t cpu_ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t ns = -1;
  in >> ns;
  return ns;
}

bool starts_with(const std::string& s, const std::string& start) { return s.rfind(start, 0) == 0; }

// Calls of `valtren --version` before it prints: what starting any run of
// the program costs (the dynamic loader, the C and C++ runtime).
size_t calls_to_start(const fs::path& dir) {
  const std::string log = (dir / "version.log").string();
  if (!run_quietly({"strace", "-f", "-qq", "-o", log, door_binary, "--version"})) return 0;
  size_t count = 0;
  for (const std::string& call : traced_calls(log)) {
    if (call.find("(1,") != std::string::npos) break;  // stdout, for the version text
    ++count;
  }
  return count;
}

struct CallCount {
  bool done = false;
  size_t all = 0;
  size_t line = 0;  // on the caller's descriptors, and the waits
};

// A short call on a fresh board: store 5 minutes, withdraw 3, the
// statement, quit.
CallCount count_short_call(const fs::path& dir, bool stdio) {
  CallCount count;
  if (!make_board(dir)) return count;
  const std::string log = (dir / "calls.log").string();
  {
    Door door({.board = dir, .stdio = stdio, .strace_log = log});
    bool ok = door.until(pause_end);
    auto step = [&](const std::string& keys, const std::string& end) {
      if (!ok) return;
      door.caller_types(keys);
      ok = door.until(end);
    };
    step("\r", menu_end);
    step("ST\r", amount_end);
    step("5\r", pause_end);
    step("\r", menu_end);
    step("WT\r", amount_end);
    step("3\r", menu_end);
    step("D\r", pause_end);
    step("\r", menu_end);
    step("Q\r", goodbye_end);
    count.done = ok && door.wait_exit() == 0;
  }
  const std::vector<std::string> line_fds =
      stdio ? std::vector<std::string>{"(0,", "(1,"} : std::vector<std::string>{"(3,"};
  for (const std::string& call : traced_calls(log)) {
    ++count.all;
    bool on_line = starts_with(call, "poll(");
    for (const std::string& fd : line_fds)
      if (call.find(fd) != std::string::npos && call.find(fd) < call.find('(') + 2) on_line = true;
    if (on_line) ++count.line;
  }
  return count;
}

}  // namespace

int main() {
  // Short: PCBOARD.DAT keeps 31 characters of the host directory.
  const ScratchDir scratch{fs::temp_directory_path() / ("vb-" + std::to_string(getpid()))};
  const fs::path& dir = scratch.path;
  const fs::path board = dir / "b";
  if (!make_board(board)) {
    std::fprintf(stderr, "cannot make the sample board with %s\n", sample_tool.c_str());
    return 1;
  }

  // Start-up, many times.
  std::vector<double> times;
  for (int i = 0; i < 31; ++i) {
    auto t0 = Clock::now();
    Door door({.board = board});
    if (!door.until(pause_end)) {
      std::fprintf(stderr, "no welcome pause\n");
      return 1;
    }
    door.caller_types("\r");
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
    const std::string log = (dir / "menu.log").string();
    {
      Door door({.board = board, .strace_log = log, .strace_calls = "write,writev,sendto,sendmsg"});
      if (door.until(pause_end)) {
        door.caller_types("\r");
        door.until(menu_end);
        door.quit();
      }
    }
    int count = 0;
    bool counting = false, done = false;
    for (const std::string& call : traced_calls(log)) {
      bool to_caller = starts_with(call, "write(3,") || starts_with(call, "sendto(3,") ||
                       starts_with(call, "writev(3,") || starts_with(call, "sendmsg(3,");
      if (!to_caller) continue;
      if (counting) {
        ++count;
        if (call.find("your choice?") != std::string::npos) {
          done = true;
          break;
        }
      } else if (call.find("go on...") != std::string::npos) {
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
    Door door({.board = board});
    if (door.until(pause_end)) {
      door.caller_types("\r");
      door.until(menu_end);
      int64_t before = cpu_ns(door.pid());
      std::this_thread::sleep_for(std::chrono::seconds(10));
      int64_t after = cpu_ns(door.pid());
      std::printf("CPU used idling at the menu for 10 s: %.3f ms (goal: < 20 ms)\n",
                  static_cast<double>(after - before) / 1e6);
      door.quit();
    }
  }

  // System calls of a short call, from exec to exit.
  const size_t to_start = calls_to_start(dir);
  for (bool stdio : {false, true}) {
    const CallCount count = count_short_call(dir / (stdio ? "o" : "s"), stdio);
    const char* how = stdio ? "standard input/output" : "a socket";
    if (!count.done || to_start == 0) {
      std::printf("system calls of a short call over %s: not measured (strace missing or the call failed)\n", how);
      continue;
    }
    std::printf("system calls of a short call over %s (store 5 minutes, withdraw 3, the statement, "
                "quit), counted by strace -f from exec to exit: %zu (goal: at most 200); %zu of them "
                "start any run of valtren (the dynamic loader and the C and C++ runtime: those of "
                "valtren --version before it writes), %zu are the call's own, %zu of these on the "
                "caller's line or in a wait\n",
                how, count.all, to_start, count.all - to_start, count.line);
  }
  return 0;
}
