// What a set-up check found and what is wrong, each problem with its fix,
// printed alike by valtren --check and valmgr --check; and how a file opens.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valtren {

struct SetupFinding {
  std::string label;  // "Minutes left"
  std::string value;  // "60"
};

struct SetupProblem {
  std::string what;  // the file, what is wrong with it, the system's reason
  std::string fix;   // what the sysop does about it
};

struct SetupReport {
  std::vector<SetupFinding> found;
  std::vector<SetupProblem> problems;
};

// The running check: each program's check keeps what it has read beside
// its report.
struct SetupCheck {
  SetupReport report;
  void found(std::string label, std::string value);
  void problem(std::string what, std::string fix);
};

// A path as the sysop wants to read it: absolute, without "." and "..".
std::filesystem::path shown_path(const std::filesystem::path& path);

// The report as printed: `title`, the findings one per line, each problem
// on one line with its fix, and a last line that says whether `works`
// ("a call would work") holds.
std::string setup_report_text(const SetupReport& report, std::string_view title,
                              std::string_view works);

// Prints `text`, the report as setup_report_text made it, on standard
// output; the program's status: 0 when there is no problem, 1 otherwise or
// when the text did not reach its reader (said on standard error, as
// "PROGRAM: standard output: REASON").
int print_setup_report(const SetupReport& report, const std::string& text,
                       std::string_view program);

// How a file opens for this process, without writing it: opened for reading
// and writing (neither created nor truncated) and closed again, and when
// that fails, opened for reading only.
struct FileAccess {
  bool exists = false;
  bool regular = false;      // a plain file (not a directory or device)
  int read_write_error = 0;  // errno of the read-write open, 0 when it opened
  int read_error = 0;        // errno of the read-only open, 0 when it opened
  uint64_t length = 0;
  std::string owner;         // "user:group mode 0644", for the sysop
};
FileAccess probe_file_access(const std::filesystem::path& path);

// What is wrong with a file the program reads and writes, in the sysop's
// words (missing, not a file, cannot be read, can be read but not written,
// with the system's reason, owner and mode); nothing when it opens for both.
std::optional<std::string> access_problem(const std::filesystem::path& path,
                                          const FileAccess& access);

// "user:group", the user the check runs as (whom the owner must let in).
std::string running_user();

// Whether this process may create and remove files in `dir` (search and
// write permission), asked with access(2) for the effective ids; the
// system's reason when not.
std::optional<std::string> directory_write_problem(const std::filesystem::path& dir);

}  // namespace valtren
