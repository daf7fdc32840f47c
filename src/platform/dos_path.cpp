// DOS path texts ("C:\PCB\PCBOARD.DAT") turned into Linux paths: drive
// letters through the drive map, components matched ignoring case.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "records/ascii_case.h"

namespace valtren {
namespace fs = std::filesystem;
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool exists_as_given(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && !is_separator(text[j])) ++j;
    std::string_view part = text.substr(i, j - i);
    if (!part.empty() && part != ".") parts.push_back(part);
    i = j + 1;
  }
  return parts;
}

// The entry of `dir` that `name` stands for: the exact name when it exists,
// else the first entry (in sorted order, so the choice is stable) equal to it
// ignoring case, else nothing.
std::optional<std::string> match_in_dir(const fs::path& dir, std::string_view name) {
  if (name == "..") return std::string(name);
  if (exists_as_given(dir / name)) return std::string(name);
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (same_ignoring_case(entry, name) && (!best || entry < *best)) best = entry;
  }
  return best;
}

}  // namespace

FileResult<fs::path> resolve_dos_path(std::string_view text, const DriveMap& drives) {
  if (text.empty()) return FileError{EINVAL, "empty path"};
  if (exists_as_given(fs::path(text))) return fs::path(text);

  fs::path base;
  std::string_view rest = text;
  bool has_drive = text.size() >= 2 && text[1] == ':' &&
                   ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (has_drive) {
    auto dir = drives.find(text[0]);
    if (!dir)
      return FileError{EINVAL, std::string(text) + ": drive " + text[0] +
                                   ": is not mapped (use --drive " + text[0] + "=DIR)"};
    base = *dir;
    // No per-drive working directory here: "C:NAME" means the drive's root too.
    rest = text.substr(2);
  } else if (is_separator(text[0])) {
    base = "/";
  }

  fs::path resolved = base;
  bool searching = true;
  for (std::string_view part : split_components(rest)) {
    if (searching) {
      if (auto found = match_in_dir(resolved, part)) {
        resolved /= *found;
        continue;
      }
      // Nothing below a missing component can exist either.
      searching = false;
    }
    resolved /= std::string(part);
  }
  if (resolved.empty()) resolved = ".";
  return resolved;
}

FileResult<fs::path> resolve_dos_path(std::string_view text) {
  return resolve_dos_path(text, drive_map());
}

FileResult<fs::path> resolve_in_dir(std::string_view dir, std::string_view name,
                                    const DriveMap& drives) {
  if (dir.empty()) return resolve_dos_path(name, drives);
  std::string joined(dir);
  if (!is_separator(joined.back())) joined += '/';
  joined += name;
  return resolve_dos_path(joined, drives);
}

FileResult<fs::path> resolve_in_dir(std::string_view dir, std::string_view name) {
  return resolve_in_dir(dir, name, drive_map());
}

}  // namespace valtren
