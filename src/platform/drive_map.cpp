// The drive map: which Linux directory each DOS drive letter stands for,
// written as VALTREN_DRIVES and --drive write it, held process-wide.
#include <cerrno>

#include "platform/files.h"

namespace valtren {
namespace {

DriveMap& the_drive_map() {
  // Constructed on first call, so every caller sees one map whatever the order of static
  // initialization; set_drive_map replaces it wholesale.
  static DriveMap map;
  return map;
}

// ASCII-only and independent of the locale; letters are stored and looked up upper case.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

FileError bad(std::string text) { return FileError{EINVAL, std::move(text)}; }

}  // namespace

void DriveMap::set(char letter, std::filesystem::path dir) {
  drives_[upper(letter)] = std::move(dir);
}

std::optional<std::filesystem::path> DriveMap::find(char letter) const {
  auto it = drives_.find(upper(letter));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

FileResult<std::pair<char, std::filesystem::path>> parse_drive_entry(std::string_view entry) {
  // An empty entry gives letter 0, which fails the range test. A size under 3 refuses "C=" with no
  // directory; "d=/mnt/d" gives ('D', "/mnt/d").
  char letter = entry.empty() ? 0 : upper(entry[0]);
  if (entry.size() < 3 || letter < 'A' || letter > 'Z' || entry[1] != '=')
    return bad("bad drive mapping \"" + std::string(entry) + "\" (expected X=DIR)");
  return std::pair{letter, std::filesystem::path(entry.substr(2))};
}

FileResult<DriveMap> parse_drive_list(std::string_view list) {
  DriveMap map;
  while (!list.empty()) {
    auto end = list.find(';');
    std::string_view entry = list.substr(0, end);
    // Without a ';' the list becomes empty, ending the loop; "C=/a;;" skips its empty pieces.
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    if (entry.empty()) continue;
    auto parsed = parse_drive_entry(entry);
    // The first malformed entry fails the whole list, and the entries parsed before it are
    // discarded.
    if (!parsed) return parsed.error();
    map.set(parsed->first, parsed->second);
  }
  return map;
}

void set_drive_map(DriveMap map) { the_drive_map() = std::move(map); }

const DriveMap& drive_map() { return the_drive_map(); }

}  // namespace valtren
