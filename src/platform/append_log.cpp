// The log's descriptor and its one write per line, with the first failure
// told once.
#include "platform/append_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace valtren {
namespace {

// The sysop is told the whole path, whatever directory the program ran in.
std::string whole_path(const std::filesystem::path& path) {
  // std::filesystem::absolute can fail, for instance when the working directory is gone; the path
  // is then reported as given. Otherwise "logs/../VALTREN.LOG" run from /bbs is reported as
  // "/bbs/VALTREN.LOG".
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(path, ec);
  return (ec ? path : whole.lexically_normal()).string();
}

}  // namespace

std::optional<LogChoice> parse_log_choice(std::string_view value) {
  // "-" and "none" are matched exactly, so a file really called none must be given as "./none",
  // which falls through to Kind::file.
  if (value.empty()) return std::nullopt;
  if (value == "-") return LogChoice{LogChoice::Kind::standard_error, {}};
  if (value == "none") return LogChoice{LogChoice::Kind::none, {}};
  return LogChoice{LogChoice::Kind::file, std::string(value)};
}

AppendLog AppendLog::standard_error() {
  AppendLog log;
  log.fd_ = STDERR_FILENO;
  log.name_ = "standard error";
  return log;
}

FileResult<AppendLog> AppendLog::open(const std::filesystem::path& path) {
  int fd;
  // Only a signal's interruption is retried; any other errno ends in a FileError naming the
  // resolved path.
  do fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                 0640);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    return FileError{error, whole_path(path) + ": opening for appending: " + std::strerror(error)};
  }
  AppendLog log;
  log.fd_ = fd;
  log.owned_ = true;
  log.name_ = whole_path(path);
  return log;
}

// The moved-from log is left with fd -1 and not owned, so its destructor closes nothing and its
// appends are dropped.
AppendLog::AppendLog(AppendLog&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)),
      held_(other.held_),
      reported_(other.reported_),
      name_(std::move(other.name_)),
      waiting_(std::move(other.waiting_)) {}

AppendLog& AppendLog::operator=(AppendLog&& other) noexcept {
  if (this != &other) {
    // Only a file is closed here; standard error is never owned, so it stays open.
    if (owned_) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    held_ = other.held_;
    reported_ = other.reported_;
    name_ = std::move(other.name_);
    waiting_ = std::move(other.waiting_);
  }
  return *this;
}

AppendLog::~AppendLog() {
  // Lines held for standard error are written before closing; any problem message is dropped.
  release();
  if (owned_) ::close(fd_);
}

std::optional<std::string> AppendLog::append(std::string_view line) {
  if (fd_ < 0) return std::nullopt;
  // Only standard error can be held, because hold() does nothing for an owned file.
  if (held_) {
    waiting_.emplace_back(line);
    return std::nullopt;
  }
  return write_line(line);
}

void AppendLog::hold() {
  if (!owned_) held_ = true;
}

std::optional<std::string> AppendLog::release() {
  held_ = false;
  std::optional<std::string> problem;
  // Every waiting line is tried and only the first problem is returned; write_line already stays
  // silent once a failure has been reported.
  for (const std::string& line : waiting_)
    if (auto p = write_line(line); p && !problem) problem = p;
  waiting_.clear();
  return problem;
}

std::optional<std::string> AppendLog::write_line(std::string_view line) {
  ssize_t n;
  // Interrupted before anything was written: the same single write again.
  do n = ::write(fd_, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  // A short write counts as a failure and the rest is not sent: a 40-byte line with 25 written
  // reports "only 25 of 40 bytes were written".
  if (n == static_cast<ssize_t>(line.size())) return std::nullopt;
  const int error = errno;
  if (reported_) return std::nullopt;
  reported_ = true;
  std::string why = n < 0 ? std::strerror(error)
                          : "only " + std::to_string(n) + " of " + std::to_string(line.size()) +
                                " bytes were written";
  return "the log " + name_ + ": writing a line failed: " + why +
         "; lines may be missing from it";
}

FileResult<AppendLog> open_log(const LogChoice& choice, const std::filesystem::path& work_dir) {
  switch (choice.kind) {
    case LogChoice::Kind::none:
      // A default AppendLog has fd -1, so enabled() is false and append() drops every line.
      return AppendLog();
    case LogChoice::Kind::standard_error:
      return AppendLog::standard_error();
    case LogChoice::Kind::file: {
      auto path = resolve_dos_path(choice.path);
      if (!path) return path.error();
      return AppendLog::open(*path);
    }
    case LogChoice::Kind::default_file:
      // The default choice leaves the switch and opens default_log_name inside work_dir.
      break;
  }
  auto path = resolve_in_dir(work_dir.string(), default_log_name);
  if (!path) return path.error();
  return AppendLog::open(*path);
}

}  // namespace valtren
