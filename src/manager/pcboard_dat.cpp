// Reads the three lines of PCBOARD.DAT the users screen needs and measures
// the host user file.
#include "manager/pcboard_dat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files.h"

namespace valtren {

PcboardDatLines parse_pcboard_dat(std::string_view text) {
  PcboardDatLines lines;
  int number = 1;
  std::size_t start = 0;
  while (start < text.size() && number <= pcboard_dat::users_inf_line) {
    std::size_t end = text.find('\n', start);
    bool last = end == std::string_view::npos;
    std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
    if (number == pcboard_dat::index_dir_line) lines.index_dir = line;
    if (number == pcboard_dat::user_file_line) lines.user_file = line;
    if (number == pcboard_dat::users_inf_line) lines.users_inf = line;
    if (last) break;
    start = end + 1;
    ++number;
  }
  return lines;
}

std::string pcboard_dat_path(std::string_view pcboard_dir) {
  return std::string(pcboard_dir) + "PCBOARD.DAT";
}

PcboardDatRead read_pcboard_dat(std::string_view pcboard_dir) {
  std::string path = pcboard_dat_path(pcboard_dir);
  const std::string cannot_open = "Cannot open " + path + " file";
  auto resolved = resolve_dos_path(path);
  // A path the drive map cannot resolve gives the same first message line, with the resolver's
  // reason as the second.
  if (!resolved) return {std::nullopt, {cannot_open, resolved.error().text}};
  auto text = read_dos_text(*resolved);
  if (!text)
    return {std::nullopt, {cannot_open, resolved->string() + ": reading: " +
                                            std::strerror(text.error().code)}};
  return {parse_pcboard_dat(*text), {}};
}

int64_t count_host_users(std::string_view user_file) {
  // An empty name, an unresolvable path, a failed open for update or a file that is not regular
  // all give 0 users.
  if (user_file.empty()) return 0;
  auto resolved = resolve_dos_path(user_file);
  if (!resolved) return 0;
  // Opened for update, as the host opens it: a file the host could not use
  // has no users either.
  int fd = ::open(resolved->c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  int64_t count = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    count = static_cast<int64_t>(st.st_size) / static_cast<int64_t>(pcboard_dat::user_entry_size);
  ::close(fd);
  return count;
}

}  // namespace valtren
