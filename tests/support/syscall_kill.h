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

// strace's arguments (after its own path) that kill the traced program with
// SIGKILL as it enters `point`.
inline std::vector<std::string> kill_at(const SyscallPoint& point) {
  return {"-qq", "-o", "/dev/null", "-e",
          "inject=" + point.name + ":signal=KILL:when=" + std::to_string(point.nth)};
}

// The same as one shell word list, for a script line.
inline std::string kill_at_command(const std::string& strace, const SyscallPoint& point) {
  std::string command = "'" + strace + "'";
  for (const std::string& a : kill_at(point)) command += " '" + a + "'";
  return command;
}

}  // namespace valtren::testing
