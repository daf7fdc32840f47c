// Boards for the set-up checks: one laid out by the real valtren-sample (with
// its options for bent boards), every file's bytes and times taken before
// and after a run so a test can tell that nothing was written, and a way to
// run a program as the unprivileged user nobody.
#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace valtren::testing {

namespace fs = std::filesystem;

inline const std::string valtren_program = VALTREN_BIN_DIR "/src/door/valtren";
inline const std::string valmgr_program = VALTREN_BIN_DIR "/src/manager/valmgr";
inline const std::string setpriv_program = "/usr/bin/setpriv";

// One file or directory as a write would change it.
struct FileState {
  std::vector<uint8_t> bytes;  // empty for a directory
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  bool operator==(const FileState&) const = default;
};

inline int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Every file and directory under `dir`, by its path relative to it.
inline std::map<std::string, FileState> board_state(const fs::path& dir) {
  std::map<std::string, FileState> state;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    FileState s;
    if (S_ISREG(st.st_mode)) s.bytes = file_bytes(entry.path());
    s.mtime_ns = nanoseconds(st.st_mtim);
    s.ctime_ns = nanoseconds(st.st_ctim);
    state[fs::relative(entry.path(), dir).string()] = std::move(s);
  }
  return state;
}

// A sample board in DIR/host and DIR/door, from valtren-sample `options`.
struct CheckBoard {
  TempDir dir;
  fs::path host = dir / "host";
  fs::path door = dir / "door";

  explicit CheckBoard(const std::vector<std::string>& options = {}) {
    ProgramRun run;
    run.program = VALTREN_BIN_DIR "/tools/valtren-sample";
    run.args = {dir.path().string()};
    run.args.insert(run.args.end(), options.begin(), options.end());
    const ProgramResult result = run_program(run);
    if (result.status != 0) throw std::runtime_error("valtren-sample: " + result.errors);
  }

  // The sample names its host directory C:\HOST\; C: is the board's directory.
  std::vector<std::string> drive_option() const { return {"--drive", "C=" + dir.path().string()}; }
};

// The user nobody and the group nogroup, where this machine has them.
struct Nobody {
  uid_t uid = 0;
  gid_t gid = 0;
};

inline std::optional<Nobody> find_nobody() {
  const passwd* pw = getpwnam("nobody");
  const group* gr = getgrnam("nogroup");
  if (!pw || !gr) return std::nullopt;
  return Nobody{pw->pw_uid, gr->gr_gid};
}

// Why a run as nobody cannot be made here, or nothing when it can: it needs
// root (to hand files over and change user) and setpriv.
inline std::optional<std::string> no_run_as_nobody() {
  if (::geteuid() != 0) return "not root: files cannot be handed to nobody";
  if (::access(setpriv_program.c_str(), X_OK) != 0) return "no " + setpriv_program;
  if (!find_nobody()) return "no user nobody or group nogroup";
  return std::nullopt;
}

// `program args` in `cwd` as the user nobody, with no supplementary group.
inline ProgramResult run_as_nobody(const std::string& program, const std::vector<std::string>& args,
                                   const fs::path& cwd) {
  ProgramRun run;
  run.program = setpriv_program;
  run.args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.cwd = cwd;
  run.unset_env = {"VALTREN_DRIVES"};
  return run_program(run);
}

inline void hand_to(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
  if (::chown(path.c_str(), uid, gid) != 0 || ::chmod(path.c_str(), mode) != 0)
    throw std::runtime_error("cannot hand over " + path.string());
}

// The whole board made nobody's (directories 0755, files 0644) under a
// top directory of root's that nobody may enter.
inline void give_board_to(const CheckBoard& board, const Nobody& nobody) {
  hand_to(board.dir.path(), 0, 0, 0755);
  for (const auto& entry : fs::recursive_directory_iterator(board.dir.path()))
    hand_to(entry.path(), nobody.uid, nobody.gid, entry.is_directory() ? 0755 : 0644);
}

// The lines of a report that start with "problem: ".
inline std::vector<std::string> problem_lines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(start, end - start);
    if (line.rfind("problem: ", 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The value of a finding ("  Label   value"), or nothing when the report
// has no such line.
inline std::optional<std::string> found_value(const std::string& report, const std::string& label) {
  const std::string head = "\n  " + label + "  ";
  std::size_t at = report.find(head);
  if (at == std::string::npos) return std::nullopt;
  at += head.size();
  while (at < report.size() && report[at] == ' ') ++at;
  return report.substr(at, report.find('\n', at) - at);
}

}  // namespace valtren::testing
