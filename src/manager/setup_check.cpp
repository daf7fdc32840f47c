// The manager's set-up check: VALTREN.CFG and its limits rows, then the
// host's files the users screen and the name search open (PCBOARD.DAT lines
// 28, 29 and 180, the user file, USERS.INF, PCBNDX.A to PCBNDX.Z).
#include "manager/setup_check.h"

#include <fcntl.h>

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "manager/manager_main.h"
#include "manager/name_search.h"
#include "manager/pcboard_dat.h"
#include "manager/users_inf.h"
#include "platform/files.h"
#include "platform/open_file.h"
#include "records/config_record.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;

// ManagerCheck adds nothing to SetupCheck. Every helper below takes the same one, so each finding
// and problem lands in the single report that check_manager_setup moves out at the end.
struct ManagerCheck : SetupCheck {};

// The separator goes before a line only once `text` is non-empty. So {"a","b"} with "; " gives "a;
// b", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines, std::string_view between) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : std::string(between)) + line;
  return text;
}

// Names the process's own user through running_user(). `mode` holds the chmod letters, so "rw"
// gives "chmod g+rw".
std::string manager_user_may(const std::string& what, const std::string& mode) {
  return "let the user valmgr runs as (" + running_user() + ") " + what +
         " it: chown it to that user, or chmod g+" + mode + " for a group of that user";
}

// Added to each fix that concerns a DOS path from PCBOARD.DAT, because such a path resolves only
// through the drive map.
const std::string map_the_drive = "a DOS path needs its drive mapped (--drive X=DIR or VALTREN_DRIVES)";

// One row's summary, read from the five parallel ConfigRecord arrays at the same `row`.
std::string row_limits(const ConfigRecord& config, int row) {
  return "level " + std::to_string(config.security_levels[row]) + ": " +
         std::to_string(config.max_minutes_per_day[row]) + " minutes a day, " +
         std::to_string(config.max_minutes_to_store[row]) + " to store; " +
         std::to_string(config.max_bytes_per_day[row]) + " bytes a day, " +
         std::to_string(config.max_bytes_to_store[row]) + " to store";
}

// A row counts as used when any of its five values is nonzero, so a level-0 row that has limits
// still counts. first_row_of keeps the first row of each level: emplace fails on a repeat, and its
// iterator then gives that first row for the message. Example: level 10 in 0-based rows 1 and 4 is
// told as "rows 2 and 5", keeping row 2.
void check_limits_rows(ManagerCheck& c, const ConfigRecord& config) {
  std::map<int, int> first_row_of;
  int configured = 0;
  for (int row = 0; row < ConfigRecord::rows; ++row) {
    const bool used = config.security_levels[row] != 0 || config.max_minutes_per_day[row] != 0 ||
                      config.max_minutes_to_store[row] != 0 ||
                      config.max_bytes_per_day[row] != 0 || config.max_bytes_to_store[row] != 0;
    if (!used) continue;
    ++configured;
    const int level = config.security_levels[row];
    c.found("Row " + std::to_string(row + 1), row_limits(config, row));
    auto [first, is_new] = first_row_of.emplace(level, row);
    if (!is_new)
      c.problem("security level " + std::to_string(level) + " is in rows " +
                    std::to_string(first->second + 1) + " and " + std::to_string(row + 1) +
                    " of VALTREN.CFG; the door uses row " + std::to_string(first->second + 1) +
                    " only",
                "change or clear row " + std::to_string(row + 1) +
                    " in valmgr (Security Information)");
  }
  // Judged once, after the loop, so a file whose every row is all zeros gets this single problem
  // and no row lines.
  if (configured == 0)
    c.problem("VALTREN.CFG configures no security level; every caller of a level other than 0 "
              "is shown LVLMIS",
              "set the levels and their limits in valmgr (Security Information)");
}

// The plain work_dir/VALTREN.CFG is used when resolve_in_dir finds nothing, so the messages still
// name a path. Only the read_bytes_at result decides whether the file counts as readable. Its
// ENOENT case leads to the advice to run valmgr here; any other error leads to the ownership
// advice.
ConfigRecord check_config(ManagerCheck& c, const fs::path& work_dir) {
  // Where the manager itself finds it.
  auto found = resolve_in_dir(work_dir.string(), "VALTREN.CFG");
  const fs::path path = shown_path(found ? *found : work_dir / "VALTREN.CFG");
  const ConfigRecord config = load_manager_config(path);
  auto bytes = read_bytes_at(path, 0, ConfigRecord::size);
  if (!bytes) {
    c.problem(bytes.error().text +
                  "; valmgr starts from its defaults (host directory C:\\PCB\\) and the door "
                  "refuses every call",
              bytes.error().code == ENOENT
                  ? "run valmgr in the door's working directory, set the host directory and the "
                    "limits, and leave it through Exit, which saves VALTREN.CFG"
                  : manager_user_may("read and write", "rw"));
  } else {
    // A length that cannot be taken is shown and compared as 0.
    auto length = file_length(path);
    const uint64_t size = length ? *length : 0;
    c.found("VALTREN.CFG", path.string() + ", " + std::to_string(size) + " bytes");
    // The older layout is told apart from other wrong sizes only by its exact length. Any other
    // length that differs from ConfigRecord::size gets the re-save advice instead.
    if (size == OldConfigRecord::size)
      c.problem("VALTREN.CFG is in the older 15-level layout (228 bytes); valmgr and the door "
                "misread it",
                "run valconv in this directory to convert it");
    else if (size != ConfigRecord::size)
      c.problem("VALTREN.CFG is " + std::to_string(size) +
                    " bytes, not 3409; the rows past its end read as level 0 without limits",
                "save it again with valmgr (Exit writes the whole file)");
  }
  // The save writes a new file beside the old one and renames it over it.
  if (auto what = directory_write_problem(path.parent_path()))
    c.problem(*what + "; valmgr cannot save VALTREN.CFG when the sysop leaves it",
              "run valmgr as a user that may write " + path.parent_path().string());
  // The rows are judged only when the bytes were read. Otherwise `config` holds
  // load_manager_config's fallback, not the file's rows. The config is returned either way, so the
  // PCBOARD.DAT check still runs.
  if (bytes) check_limits_rows(c, config);
  return config;
}

// PCBOARD.DAT from the host directory VALTREN.CFG names, and its three lines.
std::optional<PcboardDatLines> check_pcboard_dat(ManagerCheck& c, const ConfigRecord& config) {
  // The host directory comes from `config` even when VALTREN.CFG could not be read.
  const std::string dir = pcboard_dir_text(config);
  c.found("Host directory", dir.empty() ? "(none)" : dir);
  PcboardDatRead dat = read_pcboard_dat(dir);
  // When `lines` is absent, the message must hold at least one line, since both front() and back()
  // are read. The first line is what the users screen shows; the last is the cause. With one line,
  // both are the same.
  if (!dat.lines) {
    c.problem(dat.message.back() + "; the users screen stops with \"" + dat.message.front() + "\"",
              "set the host directory in valmgr (Files/Paths) to the directory of the host's "
              "PCBOARD.DAT, ending in \\ or /; " + map_the_drive);
    return std::nullopt;
  }
  // Shows the resolved path when the drive map gives one, else the DOS text as written.
  auto path = resolve_dos_path(pcboard_dat_path(dir));
  c.found("PCBOARD.DAT", path ? shown_path(*path).string() : pcboard_dat_path(dir));
  // `value` refers into dat.lines, which lives until the function returns, so the table copies no
  // strings.
  struct Line {
    int number;
    const std::string& value;
    const char* holds;
  };
  const Line lines[] = {
      {pcboard_dat::index_dir_line, dat.lines->index_dir,
       "the directory of the name index files PCBNDX.A to PCBNDX.Z"},
      {pcboard_dat::user_file_line, dat.lines->user_file, "the host's user file"},
      {pcboard_dat::users_inf_line, dat.lines->users_inf, "USERS.INF, which holds the bank records"},
  };
  for (const Line& line : lines) {
    const std::string label = "Line " + std::to_string(line.number);
    c.found(label, (line.value.empty() ? std::string("(empty)") : line.value) + " -- " + line.holds);
    if (line.value.empty())
      c.problem("line " + std::to_string(line.number) + " of PCBOARD.DAT is empty or missing; it names " +
                    line.holds,
                "use the host's own PCBOARD.DAT, which its set-up program writes whole");
  }
  return *dat.lines;
}

// The file a PCBOARD.DAT line names: resolved and opened for update as the
// manager opens it; its path and access when it opens that way (only a
// plain file is opened: a pipe in its place would hold the check).
std::optional<std::pair<fs::path, FileAccess>> check_named_file(ManagerCheck& c,
                                                                const std::string& dos_path,
                                                                const std::string& line,
                                                                const std::string& if_missing) {
  // An empty line was already reported by check_pcboard_dat, so it is skipped silently.
  if (dos_path.empty()) return std::nullopt;
  auto path = resolve_dos_path(dos_path);
  if (!path) {
    c.problem(path.error().text, "correct " + line + " of PCBOARD.DAT; " + map_the_drive);
    return std::nullopt;
  }
  const fs::path shown = shown_path(*path);
  const FileAccess access = probe_file_access(shown);
  // The fix follows the first cause that applies: a missing file, then something that is not a
  // plain file, then permissions.
  if (auto what = access_problem(shown, access))
    c.problem(*what + "; " + if_missing,
              !access.exists ? "correct " + line + " of PCBOARD.DAT to name it"
              : !access.regular ? line + " of PCBOARD.DAT must name a file"
                                : manager_user_may("read and write", "rw"));
  // Only a plain file that opened for read and write is handed on. A read-only file was reported
  // above and still yields nothing, so its contents go unchecked.
  if (!access.regular || access.read_write_error != 0) return std::nullopt;
  return std::pair{shown, access};
}

// Returns 0 when the file cannot be used. Callers take 0 as an unknown count: no first user is
// read and the index's upper record bound is not checked.
int64_t check_user_file(ManagerCheck& c, const PcboardDatLines& lines) {
  auto named = check_named_file(c, lines.user_file, "line 29",
                                "the users screen counts no users");
  if (!named) return 0;
  const auto& [path, access] = *named;
  // Counted from the DOS line, not the resolved path.
  const int64_t count = count_host_users(lines.user_file);
  c.found("Users", std::to_string(count) + " (" + path.string() + ", " +
                       std::to_string(access.length) + " bytes)");
  // A trailing fragment is reported with its size. Example: 1000 bytes is two 400-byte records
  // plus 200 bytes, so `rest` is 200.
  const uint64_t rest = access.length % pcboard_dat::user_entry_size;
  if (rest != 0)
    c.problem(path.string() + " is " + std::to_string(access.length) +
                  " bytes, not a whole number of 400-byte user records; its last " +
                  std::to_string(rest) + " bytes are no user",
              "check that line 29 of PCBOARD.DAT names the host's user file");
  if (count == 0)
    c.problem(path.string() + " holds no user; the users screen has no one to show",
              "check that line 29 of PCBOARD.DAT names the host's user file");
  return count;
}

// The fix for what UsersInf::open found, told by its first line.
std::string users_inf_fix(const std::vector<std::string>& message) {
  // Matches the first message line exactly as UsersInf::open writes it: the missing door entry,
  // then the short read. Everything else, including the layout problems, gets the general advice.
  const std::string& first = message.front();
  if (first.starts_with("PCB-VALTREN not found"))
    return "install the bank in the host as the application PCB-VALTREN with 55 bytes per user "
           "(PCBSM)";
  if (first == "Cannot read USERS.INF file")
    return "USERS.INF ends inside its header or application directory: restore it from a backup";
  return "check that lines 29 and 180 of PCBOARD.DAT name the same board's user file and "
         "USERS.INF, and that PCB-VALTREN is installed with 55 bytes per user (PCBSM)";
}

// The door's entry in the application directory: its place and the record
// size it gives the host, read with the manager's loaders.
struct DoorEntryPlace {
  // index -1 and record_size 0 stay when the file does not open or no entry matches.
  int index = -1;
  uint16_t record_size = 0;
};

// The directory is read again because TpaEntry keeps no record size. Each entry goes through
// find_door_entry alone, so the last match wins, as in UsersInf::open. A short read ends the scan
// with what was found so far.
DoorEntryPlace door_entry_place(const fs::path& path, uint16_t app_count) {
  DoorEntryPlace place;
  OpenFile file(path, O_RDONLY);
  if (!file.ok()) return place;
  for (uint16_t i = 0; i < app_count; ++i) {
    std::array<uint8_t, TpaEntry::size> raw{};
    if (!file.read_at(tpa_entry_offset(i), raw)) break;
    const TpaEntry entry = load_tpa_entry(raw);
    // The manager's rule, one entry at a time: the last match wins.
    if (find_door_entry({&entry, 1})) {
      place.index = i;
      place.record_size = load(raw, tpa_entry::app_record_size);
    }
  }
  return place;
}

void check_users_inf(ManagerCheck& c, const PcboardDatLines& lines, int64_t user_count) {
  auto named = check_named_file(c, lines.users_inf, "line 180",
                                "the users screen stops with \"Can't Open USERS.INF File\"");
  if (!named) return;
  const fs::path& path = named->first;
  UsersInf inf;
  // UsersInf::open is the users screen's own opening, so any lines it returns are what the screen
  // would stop with. It gets the DOS line and resolves it itself.
  const std::vector<std::string> message = inf.open(lines.users_inf, user_count);
  if (!message.empty()) {
    c.problem(path.string() + ": " + joined(message, "; ") + "; the users screen stops",
              users_inf_fix(message));
    return;
  }
  const UsersInfHeader& header = inf.header();
  const TpaEntry& door = inf.door_app();
  c.found("USERS.INF", path.string() + ", " + std::to_string(header.app_count) +
                           " applications, user records of " + std::to_string(header.record_size) +
                           " bytes");
  // Both this scan and UsersInf::open take the last PCB-VALTREN entry, so the entry number shown
  // and door.app_offset describe the same entry.
  const DoorEntryPlace place = door_entry_place(path, header.app_count);
  c.found("PCB-VALTREN", "entry " + std::to_string(place.index + 1) + " of " +
                             std::to_string(header.app_count) + " (at byte " +
                             std::to_string(tpa_entry_offset(uint64_t(place.index))) +
                             "), its " + std::to_string(place.record_size) +
                             " bytes at byte " + std::to_string(door.app_offset) +
                             " of each user record");
  if (place.record_size != BankRecord::size)
    c.problem("USERS.INF gives PCB-VALTREN " + std::to_string(place.record_size) +
                  " bytes per user, not 55; the host hands the door a bank record of the wrong size",
              "install PCB-VALTREN again with PCBSM, with 55 bytes per user");
  // With no counted users, no record is read.
  if (user_count > 0) {
    if (inf.read_record(0)) {
      std::string name(inf.base_part.user_name.data(), inf.base_part.user_name.size());
      // The count of 2 makes find_last_not_of take both characters of " \0", trimming trailing
      // spaces and NULs. An all-blank name gives npos + 1, which wraps to 0 and empties the name.
      name.erase(name.find_last_not_of(" \0", std::string::npos, 2) + 1);
      c.found("First user", name + ", " + std::to_string(inf.bank.time_balance) + " minutes, " +
                                std::to_string(inf.bank.bytes_balance) + " bytes in the bank");
    } else {
      c.problem(path.string() + ": the first user record cannot be read; the users screen stops",
                "restore USERS.INF from a backup");
    }
  }
  // The close's lines are not used: the check never calls write_current.
  inf.close();
}

// One name index file: whole entries, in order, naming users that exist.
void check_index_file(ManagerCheck& c, const fs::path& path, int64_t user_count, int64_t& names) {
  // An unreadable file was already reported by the access check in check_name_index.
  auto bytes = read_file_bytes(path);
  if (!bytes) return;  // said with the file's access
  const std::string rebuild = "let the host rebuild its name index (PCBSM)";
  const std::size_t rest = bytes->size() % pcbndx::size;
  if (rest != 0)
    c.problem(path.string() + " is " + std::to_string(bytes->size()) +
                  " bytes, not a whole number of 27-byte entries",
              rebuild);
  // Only whole entries are loaded; `names` adds them across all 26 letters.
  const std::size_t n = bytes->size() / pcbndx::size;
  names += static_cast<int64_t>(n);
  std::optional<IndexEntry> previous;
  bool order_told = false, record_told = false;
  // The two flags limit each file to one problem per kind, at its first faulty entry, so a badly
  // built file adds at most two.
  for (std::size_t i = 0; i < n; ++i) {
    const IndexEntry entry = load_index_entry(std::span<const uint8_t, IndexEntry::size>(
        bytes->data() + pcbndx::entry_offset(i), IndexEntry::size));
    const std::string name(entry.index_name, IndexEntry::name_size);
    // Record 0 is always wrong. The upper bound applies only when the user count is known, since 0
    // means the user file was not counted. Example: with 120 users, an entry naming record 121 is
    // reported.
    if (!record_told && (entry.record_number == 0 ||
                         (user_count > 0 && entry.record_number > user_count))) {
      record_told = true;
      c.problem(path.string() + ": entry " + std::to_string(i + 1) + " (" +
                    name.substr(0, name.find_last_not_of(' ') + 1) + ") names user record " +
                    std::to_string(entry.record_number) + " of " + std::to_string(user_count) +
                    "; Alt-F would show the wrong user or none",
                rebuild);
    }
    // Names are compared as raw bytes over the full width, padding included. Equal neighbours
    // pass.
    if (!order_told && previous &&
        std::memcmp(previous->index_name, entry.index_name, IndexEntry::name_size) > 0) {
      order_told = true;
      c.problem(path.string() + ": entry " + std::to_string(i + 1) +
                    " is out of order; Alt-F misses names in this file",
                rebuild);
    }
    previous = entry;
  }
}

void check_name_index(ManagerCheck& c, const PcboardDatLines& lines, int64_t user_count) {
  if (lines.index_dir.empty()) return;
  int files = 0;
  int64_t names = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // The name search's own path for a name of that letter.
    auto path = resolve_dos_path(index_file_path(lines.index_dir, std::string(1, letter)));
    // The scan stops at the first path that cannot be resolved, so the problem is told once, not
    // per letter.
    if (!path) {
      c.problem(path.error().text, "correct line 28 of PCBOARD.DAT; " + map_the_drive);
      return;
    }
    const fs::path shown = shown_path(*path);
    const FileAccess access = probe_file_access(shown);
    // A missing letter is not a problem by itself. Whether no file exists at all is judged after
    // the loop.
    if (!access.exists) continue;
    ++files;
    if (auto what = access_problem(shown, access))
      c.problem(*what + "; Alt-F finds no name of letter " + std::string(1, letter),
                !access.regular ? "remove what is in its place and let the host rebuild its "
                                  "name index (PCBSM)"
                                : manager_user_may("read and write", "rw"));
    // Unlike the user files, a file that opens only for reading still has its entries checked. Its
    // permission problem was reported just above.
    if (access.regular && (access.read_write_error == 0 || access.read_error == 0))
      check_index_file(c, shown, user_count, names);
  }
  // index_dir is non-empty here (checked on entry), so back() is defined. Its last character picks
  // which fix to offer when no file was found.
  const char last = lines.index_dir.back();
  if (files == 0) {
    c.problem("no name index file PCBNDX.A to PCBNDX.Z at " + lines.index_dir +
                  "; Alt-F finds nobody",
              last != '\\' && last != '/'
                  ? std::string("end line 28 of PCBOARD.DAT with \\ or /: the file names are "
                                "put right after it")
                  : std::string("line 28 of PCBOARD.DAT must name the directory of the host's "
                                "PCBNDX files"));
    return;
  }
  c.found("Name index", std::to_string(names) + " names in " + std::to_string(files) +
                            " files PCBNDX.? at " + lines.index_dir);
}

}  // namespace

// VALTREN.CFG comes first, because it names the host directory. The user file comes next, because
// its count bounds the USERS.INF and index checks. Nothing past PCBOARD.DAT runs when its lines
// cannot be read.
SetupReport check_manager_setup(const fs::path& work_dir) {
  ManagerCheck c;
  c.found("Directory", shown_path(work_dir).string());
  const ConfigRecord config = check_config(c, work_dir);
  if (auto lines = check_pcboard_dat(c, config)) {
    const int64_t users = check_user_file(c, *lines);
    check_users_inf(c, *lines, users);
    check_name_index(c, *lines, users);
  }
  return std::move(c.report);
}

std::string manager_setup_text(const SetupReport& report) {
  return setup_report_text(report, "valmgr set-up check", "the manager would work");
}

// Checks the current directory, through check_manager_setup's default argument.
int run_manager_setup_check() {
  const SetupReport report = check_manager_setup();
  return print_setup_report(report, manager_setup_text(report), "valmgr");
}

}  // namespace valtren
