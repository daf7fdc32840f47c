// The set-up checks' common ground: the printed report, and how a file or a
// directory opens for the user the check runs as, found without writing.
#include "platform/setup_report.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/open_file.h"

namespace valtren {

void SetupCheck::found(std::string label, std::string value) {
  report.found.push_back({std::move(label), std::move(value)});
}

void SetupCheck::problem(std::string what, std::string fix) {
  report.problems.push_back({std::move(what), std::move(fix)});
}

std::filesystem::path shown_path(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(path, ec);
  // When absolute() fails, the path as given is used, still normalized: "a/./b/../c" becomes
  // "a/c".
  return (ec ? path : whole).lexically_normal();
}
namespace {

// With no passwd entry the number stands in, so uid 1001 shows as "1001".
std::string user_name(uid_t uid) {
  const passwd* pw = getpwuid(uid);
  return pw ? std::string(pw->pw_name) : std::to_string(uid);
}

std::string group_name(gid_t gid) {
  const group* gr = getgrgid(gid);
  return gr ? std::string(gr->gr_name) : std::to_string(gid);
}

std::string owner_text(const struct stat& st) {
  char mode[8];
  // Only the permission, set-id and sticky bits are kept, as four octal digits: a mode of 0100644
  // prints "0644". The 8-byte buffer holds those digits and the NUL.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return "owner " + user_name(st.st_uid) + ":" + group_name(st.st_gid) + ", mode " + mode;
}

}  // namespace

std::string setup_report_text(const SetupReport& report, std::string_view title,
                              std::string_view works) {
  std::string text = std::string(title) + "\n";
  std::size_t width = 0;
  // The widest label sets the column, and each value starts two spaces past it: with "Rate" and
  // "Minutes left" (12 characters), "Rate" is followed by 12 - 4 + 2 = 10 spaces.
  for (const SetupFinding& f : report.found) width = std::max(width, f.label.size());
  for (const SetupFinding& f : report.found)
    text += "  " + f.label + std::string(width - f.label.size() + 2, ' ') + f.value + "\n";
  for (const SetupProblem& p : report.problems)
    text += "problem: " + p.what + " -- fix: " + p.fix + "\n";
  const std::size_t n = report.problems.size();
  if (n == 0)
    text += "No problems found: " + std::string(works) + ".\n";
  else
    text += std::to_string(n) + (n == 1 ? " problem" : " problems") + " found.\n";
  return text;
}

int print_setup_report(const SetupReport& report, const std::string& text,
                       std::string_view program) {
  // A report that did not reach its reader is no success.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%.*s: standard output: %s\n", static_cast<int>(program.size()),
                 program.data(), std::strerror(errno));
    return 1;
  }
  // The status follows from the problems only once the text has been written and flushed.
  return report.problems.empty() ? 0 : 1;
}

FileAccess probe_file_access(const std::filesystem::path& path) {
  FileAccess access;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Both errors take the stat errno, so access_problem can report a missing file from
    // read_write_error.
    access.read_write_error = access.read_error = errno;
    return access;
  }
  access.exists = true;
  access.regular = S_ISREG(st.st_mode);
  access.owner = owner_text(st);
  // For a directory or device no open is tried, so both errors stay 0 and the length stays 0.
  if (!access.regular) return access;
  access.length = static_cast<uint64_t>(st.st_size);
  // Opened as the programs open the host's files, for update: no O_CREAT,
  // no O_TRUNC, and nothing is written before it is closed.
  OpenFile both(path, O_RDWR);
  access.read_write_error = both.error_code();
  // The read-only open is tried only after the read-write open fails, so read_error stays 0
  // whenever both works.
  if (both.ok()) return access;
  OpenFile reading(path, O_RDONLY);
  access.read_error = reading.error_code();
  return access;
}

// The checks run in a fixed order: missing, not a plain file, fine, unreadable, then readable but
// not writable.
std::optional<std::string> access_problem(const std::filesystem::path& path,
                                          const FileAccess& access) {
  const std::string name = path.string();
  if (!access.exists) return name + ": " + std::strerror(access.read_write_error);
  if (!access.regular) return name + " is not a plain file (" + access.owner + ")";
  if (access.read_write_error == 0) return std::nullopt;
  const std::string who = " (" + access.owner + ", checked as " + running_user() + ")";
  if (access.read_error != 0)
    return name + " cannot be read: " + std::strerror(access.read_error) + who;
  return name + " can be read but not written: " + std::strerror(access.read_write_error) + who;
}

// The effective ids are the ones the open and faccessat checks are made for.
std::string running_user() { return user_name(geteuid()) + ":" + group_name(getegid()); }

std::optional<std::string> directory_write_problem(const std::filesystem::path& dir) {
  std::error_code ec;
  // An empty directory means the current one; if absolute() fails, the relative form is checked
  // and shown instead.
  std::filesystem::path where = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
  if (ec) where = dir.empty() ? "." : dir;
  // Creating an entry needs both write and search permission, and AT_EACCESS asks for the
  // effective ids.
  if (::faccessat(AT_FDCWD, where.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
  // errno is saved before stat runs, because stat can overwrite it.
  const int error = errno;
  struct stat st {};
  // When stat fails too, the owner part is left out and only the running user is shown.
  std::string owner = ::stat(where.c_str(), &st) == 0 ? owner_text(st) + ", " : std::string();
  return where.string() + ": no files can be made here: " + std::strerror(error) + " (" + owner +
         "checked as " + running_user() + ")";
}

}  // namespace valtren
