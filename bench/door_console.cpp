// Figures for the sysop's console: the door on the sample board with its
// console on a pseudo-terminal (80x25, xterm-256color), against its goals:
//   writes to the terminal per update: a menu redraw, a status-line refresh
//   (goal: 1 each), and the first screen, the statement, a keystroke echo
//   start to first menu with the console, as a ratio to --console none on
//   the same terminal (goal: at most 1.3)
// Writes are counted in strace's log of the door: write(1, ...) calls
// between one input the door reads (from the caller or the keyboard) and
// the next.
#include <algorithm>
#include <map>

#include "door_harness.h"

using namespace bench;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One start of the door to its first menu prompt, in ms; negative when it
// did not get there.
double start_to_menu(const fs::path& board, bool console) {
  const auto t0 = Clock::now();
  Door door({.board = board, .terminal = true, .console = console});
  if (!door.until(pause_end)) return -1;
  door.caller_types("\r");
  if (!door.until(menu_end)) return -1;
  const double ms = ms_since(t0);
  door.quit();
  return ms;
}

struct Step {
  std::string what;  // the update it causes
  bool sysop;        // typed on the console, else by the caller
  std::string keys;
  std::string caller_end;  // what the caller sees last; empty: nothing
};

}  // namespace

int main() {
  // Short: PCBOARD.DAT keeps 31 characters of the host directory.
  const ScratchDir scratch{fs::temp_directory_path() / ("vc-" + std::to_string(getpid()))};
  const fs::path& dir = scratch.path;
  const fs::path board = dir / "b";
  if (!make_board(board)) {
    std::fprintf(stderr, "cannot make the sample board with %s\n", sample_tool.c_str());
    return 1;
  }

  // Start to first menu, with the console and without, as pairs run back
  // to back (each side first in turn), so that both sides of a pair meet the
  // same load on a shared machine; the figure is the median of the pairs'
  // ratios.
  std::vector<double> with, without, ratios;
  for (int i = 0; i < 101; ++i) {
    double a, b;
    if (i % 2 == 0) {
      a = start_to_menu(board, true);
      b = start_to_menu(board, false);
    } else {
      b = start_to_menu(board, false);
      a = start_to_menu(board, true);
    }
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "the door did not reach its menu\n");
      return 1;
    }
    with.push_back(a);
    without.push_back(b);
    ratios.push_back(a / b);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("start to first menu: %.2f ms with the console in a terminal, %.2f ms with --console none "
              "(medians of %zu runs each); ratio with/without %.2f, median of the pairs run back to "
              "back (quartiles %.2f-%.2f) (goal: at most 1.3)\n",
              median(with), median(without), with.size(), median(ratios),
              ratios[ratios.size() / 4], ratios[ratios.size() * 3 / 4]);

  // Writes per update, from one traced call.
  const std::vector<Step> steps = {
      {"first menu", false, "\r", menu_end},
      {"keystroke echo", false, "D", ""},
      {"statement", false, "\r", pause_end},
      {"menu redraw", false, "\r", menu_end},
      {"keystroke echo", false, "D", ""},
      {"statement", false, "\r", pause_end},
      {"menu redraw", false, "\r", menu_end},
      {"status-line refresh", true, "\x1bh", ""},
      {"status-line refresh", true, "\x1bh", ""},
      {"status-line refresh", true, "\x1bh", ""},
      {"status-line refresh", true, "\x1bh", ""},
  };
  const std::string log = (dir / "console.log").string();
  bool ok = false;
  {
    Door door({.board = board, .terminal = true, .console = true, .strace_log = log,
               .strace_calls = "read,write,writev,recvfrom"});
    ok = door.until(pause_end);
    for (const Step& step : steps) {
      if (!ok) break;
      door.settle(200);
      if (step.sysop)
        door.sysop_types(step.keys);
      else
        door.caller_types(step.keys);
      if (!step.caller_end.empty()) ok = door.until(step.caller_end);
    }
    door.settle(200);
    ok = ok && door.quit() && door.wait_exit() == 0;
  }
  if (!ok) {
    std::printf("writes to the terminal per update: not measured (strace missing or the call failed)\n");
    return 0;
  }
  // Writes to the terminal after each input the door read, up to the next.
  std::vector<int> writes(1, 0);  // [0]: the first screen, before any input
  for (const std::string& call : traced_calls(log)) {
    const bool input = (call.rfind("recvfrom(3,", 0) == 0 || call.rfind("read(0,", 0) == 0) &&
                       call.find("= -1") == std::string::npos && call.find("= 0") == std::string::npos;
    if (input)
      writes.push_back(0);
    else if (call.rfind("write(1,", 0) == 0 || call.rfind("writev(1,", 0) == 0)
      ++writes.back();
  }
  if (writes.size() < steps.size() + 1) {
    std::printf("writes to the terminal per update: not measured (%zu inputs seen for %zu sent)\n",
                writes.size() - 1, steps.size());
    return 0;
  }
  std::map<std::string, std::pair<int, int>> most;  // what: (most writes, times)
  std::vector<std::string> order = {"first screen"};
  most["first screen"] = {writes[0], 1};
  for (size_t i = 0; i < steps.size(); ++i) {
    auto [it, fresh] = most.try_emplace(steps[i].what, 0, 0);
    if (fresh) order.push_back(steps[i].what);
    it->second.first = std::max(it->second.first, writes[i + 1]);
    ++it->second.second;
  }
  std::string line = "writes to the terminal per update (most in any one):";
  for (const std::string& what : order) {
    line += " " + what + " " + std::to_string(most[what].first);
    if (what == "menu redraw" || what == "status-line refresh") line += " (goal: 1)";
    line += most[what].second > 1 ? " of " + std::to_string(most[what].second) + " seen," : ",";
  }
  line.back() = '\n';
  std::fputs(line.c_str(), stdout);
  return 0;
}
