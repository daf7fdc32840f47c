// The transaction log as a place lines go: a file opened for appending,
// standard error, or nowhere. Each line is one write(2), so several nodes
// appending to one file never mix their lines.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace valtren {

// What --log asks for: the program's default file, a file of the sysop's,
// standard error ("-") or no log ("none").
struct LogChoice {
  enum class Kind { default_file, file, standard_error, none };
  Kind kind = Kind::default_file;
  std::string path;  // Kind::file only
};

// The option's value as a choice; nothing for an empty value.
std::optional<LogChoice> parse_log_choice(std::string_view value);

// The log's default name, in the working directory of either program.
inline constexpr std::string_view default_log_name = "VALTREN.LOG";

class AppendLog {
public:
  // No log: every line is dropped.
  AppendLog() = default;
  static AppendLog standard_error();
  // Opens (creating) the file for appending. New files get mode 0640: the
  // callers' names and accounts are the sysop's business, not every local
  // user's. Never blocks: a FIFO without a reader is refused (ENXIO), and a
  // reader that stops reading makes writes fail instead of waiting.
  static FileResult<AppendLog> open(const std::filesystem::path& path);

  AppendLog(AppendLog&& other) noexcept;
  AppendLog& operator=(AppendLog&& other) noexcept;
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;
  ~AppendLog();

  bool enabled() const { return fd_ >= 0; }
  // The file's path, or "standard error".
  const std::string& name() const { return name_; }

  // Writes `line` (ending in LF) with one write(2). The first write that
  // fails or is cut short gives the sysop's message (the log's name and
  // the system's reason); every other call gives nothing. A failed line is
  // not written again: a second write could land inside another node's.
  std::optional<std::string> append(std::string_view line);

  // While held, lines for standard error wait in memory (the sysop's
  // full-screen terminal is on it); release() writes them, one write each.
  // A file is never held.
  void hold();
  std::optional<std::string> release();

private:
  std::optional<std::string> write_line(std::string_view line);

  int fd_ = -1;
  bool owned_ = false;  // the descriptor is ours to close (not stderr)
  bool held_ = false;
  bool reported_ = false;
  std::string name_;
  std::vector<std::string> waiting_;
};

// The log the choice names. Default: VALTREN.LOG in `work_dir` (matched
// ignoring case when it exists). A DOS path is resolved as every path is.
FileResult<AppendLog> open_log(const LogChoice& choice, const std::filesystem::path& work_dir);

}  // namespace valtren
