// PCBOARD.DAT as the users screen reads it: the host's configuration, one
// value per line, of which only the index directory (line 28), the host user
// file (line 29) and USERS.INF (line 180) matter here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/users_file.h"

namespace valtren {

struct PcboardDatLines {
  std::string index_dir;   // line 28: where the PCBNDX name index files are
  std::string user_file;   // line 29: the host user file, only measured
  std::string users_inf;   // line 180: USERS.INF
};

namespace pcboard_dat {
constexpr int index_dir_line = 28;
constexpr int user_file_line = 29;
constexpr int users_inf_line = 180;
// One user's entry in the host user file.
constexpr uint64_t user_entry_size = users_file::size;
}  // namespace pcboard_dat

// The three lines of a PCBOARD.DAT already read as DOS text, without their
// line ends. A file too short for a line gives that line empty.
PcboardDatLines parse_pcboard_dat(std::string_view text);

// Where the screen finds PCBOARD.DAT: `pcboard_dir` and the file name joined
// as written, the way the sysop typed the directory (with its backslash).
std::string pcboard_dat_path(std::string_view pcboard_dir);

// Reads PCBOARD.DAT from `pcboard_dir` (a DOS or Linux text, resolved through
// the drive map). On failure: the message lines to show the sysop, "Cannot
// open ... file" and the system's reason.
struct PcboardDatRead {
  std::optional<PcboardDatLines> lines;
  std::vector<std::string> message;
};
PcboardDatRead read_pcboard_dat(std::string_view pcboard_dir);

// The number of users: the host user file's length over its entry size.
// A file that cannot be opened for update counts no users, as the host
// would not let it be used either.
int64_t count_host_users(std::string_view user_file);

}  // namespace valtren
