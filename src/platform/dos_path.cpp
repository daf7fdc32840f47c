// DOS path texts ("C:\PCB\PCBOARD.DAT") turned into Linux paths: drive
// letters through the drive map, components matched ignoring case.
#include <dirent.h>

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

// The entry of `dir` that `name` stands for: the exact name when it exists
// (unless already known missing), else the first entry (in sorted order, so
// the choice is stable) equal to it ignoring case, else nothing.
std::optional<std::string> match_in_dir(const fs::path& dir, std::string_view name,
                                        bool known_missing) {
  if (name == "..") return std::string(name);
  if (!known_missing && exists_as_given(dir / name)) return std::string(name);
  // opendir() rather than a directory_iterator: the same scan in fewer
  // system calls.
  const fs::path where = dir.empty() ? fs::path(".") : dir;
  DIR* d = ::opendir(where.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (same_ignoring_case(entry, name) && (!best || entry < *best)) best = std::string(entry);
  }
  ::closedir(d);
  return best;
}

}  // namespace

FileResult<fs::path> resolve_dos_path(std::string_view text, const DriveMap& drives) {
  if (text.empty()) return FileError{EINVAL, "empty path"};
  if (exists_as_given(fs::path(text))) return fs::path(text);
  // Where the components below are the text's own (no drive, no '\\', not
  // ending in a separator or "."), the last one as written is the text just
  // found missing, and is not asked about again.
  const bool plain_text = text.find('\\') == std::string_view::npos && !is_separator(text.back()) &&
                          text != "." && !text.ends_with("/.");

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
  bool as_written = plain_text && !has_drive;
  const std::vector<std::string_view> parts = split_components(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (searching) {
      const bool last = i + 1 == parts.size();
      if (auto found = match_in_dir(resolved, part, as_written && last)) {
        as_written = as_written && *found == part;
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

std::string dos_path_in_dir(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  if (!joined.empty() && !is_separator(joined.back())) joined += '/';
  joined += name;
  return joined;
}

FileResult<fs::path> resolve_in_dir(std::string_view dir, std::string_view name,
                                    const DriveMap& drives) {
  return resolve_dos_path(dos_path_in_dir(dir, name), drives);
}

FileResult<fs::path> resolve_in_dir(std::string_view dir, std::string_view name) {
  return resolve_in_dir(dir, name, drive_map());
}

}  // namespace valtren
