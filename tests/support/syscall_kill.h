// strace for tests that fail or kill a real program at a chosen system call:
// a reference run's trace gives the calls in order, and each kill point is
// "the n-th call of this name", which strace's inject counts the same way.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace valtren::testing {

// strace on PATH, or "" when it is not installed.
inline std::string strace_program() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "strace";
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

struct SyscallPoint {
  std::string name;
  int nth = 0;     // 1 for the first call of this name
  std::string line;  // as strace wrote it
};

// The calls of a trace written with `strace -qq -o FILE` (one process, no
// -f), in order; signal and exit lines are left out.
inline std::vector<SyscallPoint> read_trace(const std::filesystem::path& file) {
  std::vector<SyscallPoint> points;
  std::map<std::string, int> seen;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::size_t paren = line.find('(');
    if (paren == 0 || paren == std::string::npos) continue;
    std::string name = line.substr(0, paren);
    bool plain = true;
    for (char c : name) plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!plain) continue;
    points.push_back({name, ++seen[name], line});
  }
  return points;
}

// LeakSanitizer cannot work under ptrace: a sanitized program traced by
// strace runs with leak checking off (ASAN_OPTIONS, kept as it was besides).
inline std::pair<std::string, std::string> traced_sanitizer_options() {
  const char* now = std::getenv("ASAN_OPTIONS");
  return {"ASAN_OPTIONS",
          now && *now ? std::string(now) + ":detect_leaks=0" : std::string("detect_leaks=0")};
}

// strace's arguments (after its own path) that kill the traced program with
// SIGKILL as it enters `point`.
inline std::vector<std::string> kill_at(const SyscallPoint& point) {
  return {"-qq", "-o", "/dev/null", "-e",
          "inject=" + point.name + ":signal=KILL:when=" + std::to_string(point.nth)};
}

// A shell command line that runs what follows it under strace with `args`
// (and the sanitizer options above), for a script line.
inline std::string strace_command(const std::string& strace, const std::vector<std::string>& args) {
  const auto [name, value] = traced_sanitizer_options();
  std::string command = "env '" + name + "=" + value + "' '" + strace + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  return command;
}

}  // namespace valtren::testing
