// The door's set-up check: the host files, the call's figures, VALTREN.CFG
// and the caller's limits row, the bank record, VALTEXT and the display
// files, each read as a call reads it, and every problem with its fix.
#include "door/setup_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "door/call_devices.h"
#include "door/call_figures.h"
#include "door/display_files.h"
#include "door/door_main.h"
#include "door/door_texts.h"
#include "door/host_files.h"
#include "door/host_images.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "records/ascii_case.h"
#include "records/config_record.h"
#include "records/pcboard_sys.h"
#include "records/users_sys.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t pcboard_sys_size = pcboard_sys::size;
// USERS.SYS up to the variable block: the header and the fixed user record.
constexpr uint64_t users_sys_fixed_size = users_sys_header::size + users_sys_record::size;
// load_prompt_lines reads 79 characters and drops the last one taken, so a line of up to 78
// characters plus its LF fits one entry. A 79-character line gives take = 79 (its LF is at 80, not
// under 79), so 78 characters are kept and the 79th character and the LF start the next entry.
constexpr std::size_t longest_prompt_line = 78;
// Each base is turned into candidate file names by display_file_names and checked in
// check_display_files, in this order.
constexpr const char* display_base_names[] = {"WELCOME", "LOCKOUT", "LVLMIS", "EVENT"};

// The check opens no line: a call's devices that are never asked to.
class NoLinkOpener final : public LinkOpener {
public:
  // An empty LinkOpen for any request: nothing the check runs can reach a serial line.
  LinkOpen open(char, std::string_view) override { return {}; }
};

// What the check has learnt so far, handed from step to step.
struct DoorCheck : SetupCheck {
  HostImages host;
  DoorTexts texts;
  CallFigures figures;
  // Set only when the host directory resolves, exists and is a directory; the three host-file
  // steps run only then.
  bool host_dir_found = false;
  // Gates the download figures and the name comparison in check_users_sys.
  bool pcboard_read = false;
  bool users_read = false;
  // Set by check_host_file even when the read fails; check_bank_record needs the fixed part of
  // USERS.SYS.
  uint64_t users_length = 0;
  // Copied from the PCBOARD.SYS parse; stays false when that file was not read, and it picks the
  // display file names.
  bool ansi_mode = false;
  bool local_mode = false;
  // Gates check_limits_row together with users_read.
  bool config_read = false;
  ConfigRecord config;

};

// `text` without the trailing characters that are among `chars`.
std::string trim_end(std::string text, std::string_view chars) {
  // When the text is empty or made only of `chars`, find_last_not_of gives npos and npos + 1 wraps
  // to 0, so the whole text is erased: "C:\\" with "/\\" gives "C:", and "//" gives "".
  text.erase(text.find_last_not_of(chars) + 1);
  return text;
}

// The fix for a file the door's user may not use: `what` is "read" or
// "read and write", `mode` the group bits that would do ("r", "rw").
std::string door_user_may(const std::string& what, const std::string& mode) {
  // The fix names the account the process runs as, so the sysop can act on it directly.
  return "let the user the door runs as (" + running_user() + ") " + what +
         " it: chown it to that user, or chmod g+" + mode + " for a group of that user";
}

// Resolves the host directory through the drive map, then stats it; only a directory that exists
// sets host_dir_found.
void check_host_dir(DoorCheck& c) {
  auto dir = resolve_dos_path(c.host.host_dir);
  const std::string fix =
      "give the directory the host writes PCBOARD.SYS and USERS.SYS in for this node; a DOS "
      "path needs its drive mapped (--drive X=DIR or VALTREN_DRIVES)";
  if (!dir) return c.problem("host directory " + dir.error().text, fix);
  struct stat st {};
  if (::stat(dir->c_str(), &st) != 0)
    return c.problem("host directory " + dir->string() + ": " + std::strerror(errno), fix);
  if (!S_ISDIR(st.st_mode))
    return c.problem("host directory " + dir->string() + " is not a directory", fix);
  std::string shown = c.host.host_dir;
  const std::string where = shown_path(*dir).string();
  // The resolved path is added in brackets only when it differs from what was given beyond
  // trailing separators, so a plain Unix path is not shown twice.
  if (trim_end(shown, "/\\") != trim_end(where, "/\\")) shown += " (" + where + ")";
  c.found("Host directory", shown);
  c.host_dir_found = true;
}

// One of the two host files, read by the door's own reader `load`: opened
// for reading and writing as a call opens it at start, and when that fails,
// why, and then read only, so the rest can still be checked. True when its
// image was read.
bool check_host_file(DoorCheck& c, const char* name, const std::string& dos_path,
                     int (*load)(HostImages&, int), uint64_t& length) {
  auto path = resolve_dos_path(dos_path);
  if (!path) {
    c.problem(path.error().text, "give the host directory with its drive mapped");
    return false;
  }
  const fs::path shown = shown_path(*path);
  // The file is probed once; its length is reported even when the file cannot be read.
  const FileAccess access = probe_file_access(shown);
  length = access.length;
  const std::string ends = "; a call ends at once with status 1";
  // Only a plain file is read: a pipe in its place would hold the check.
  if (access.exists && !access.regular) {
    c.problem(access_problem(shown, access).value_or(shown.string()),
              std::string("put the host's ") + name + " there");
    return false;
  }
  // A missing file is not opened at all; the probe's own read-write error stands in for the
  // open's.
  const int error = access.exists ? load(c.host, O_RDWR) : access.read_write_error;
  if (error == 0) {
    c.found(name, shown.string() + ", " + std::to_string(length) + " bytes, can be read and written");
    return true;
  }
  const std::string what = access_problem(shown, access).value_or(shown.string() + ": " + std::strerror(error));
  // A missing file gets the host-side fix; any other error is about permissions and gets the
  // chown/chmod fix.
  if (!access.exists) {
    c.problem(what + ends, std::string("the host writes ") + name +
                               " in its node directory before it runs the door: give that "
                               "directory, or set the host to write " + name + " for this door");
    return false;
  }
  c.problem(what + ends, door_user_may("read and write", "rw"));
  // When the probe already failed to read, the short-circuit skips the read-only load; otherwise
  // the read-only image lets later steps go on.
  if (access.read_error != 0 || load(c.host, O_RDONLY) != 0) return false;
  c.found(name, shown.string() + ", " + std::to_string(length) + " bytes, read only");
  return true;
}

void check_pcboard_sys(DoorCheck& c) {
  uint64_t length = 0;
  // A failed read ends this step and leaves pcboard_read false.
  if (!check_host_file(c, "PCBOARD.SYS", pcboard_sys_path(c.host), load_pcboard_sys, length))
    return;
  c.pcboard_read = true;
  // A wrong length is reported, but the file is still parsed below, as a call would parse it.
  if (length < pcboard_sys_size)
    c.problem("PCBOARD.SYS is " + std::to_string(length) +
                  " bytes, not 128; the door reads zeros for the fields past its end",
              "have the host write the PCBoard 14.5 PCBOARD.SYS of 128 bytes");
  else if (length > pcboard_sys_size)
    c.problem("PCBOARD.SYS is " + std::to_string(length) +
                  " bytes, not 128; it is not the PCBoard 14.5 layout the door reads",
              "have the host write the PCBoard 14.5 PCBOARD.SYS of 128 bytes");

  // The door's own reading of it, on a call's devices that reach nothing.
  CellScreen screen;
  ScriptedKeyboard keys;
  WallClock clock;
  NoLinkOpener opener;
  // The screen, scripted keyboard and clock are local to this step, and the opener refuses any
  // line, so parsing reaches no caller.
  CallDevices io(screen, keys, clock, nullptr, opener);
  parse_pcboard_sys(io, c.host, c.figures);
  // The modes the parse set are kept for check_display_files, which picks colour or plain names by
  // them.
  c.ansi_mode = io.ansi_mode;
  c.local_mode = io.local_mode;
  const CallFields& call = c.host.call;
  std::string how = c.local_mode ? "local" : "remote at " + call.connect_speed;
  how += ", node " + std::to_string(call.node_number);
  how += c.ansi_mode ? ", colour (ANSI) on" : ", colour off";
  c.found("Caller", call.full_name.empty() ? "(no name)" : call.full_name);
  c.found("Call", how);
  c.found("Minutes left", std::to_string(c.figures.minutes_left));
  const int16_t allowance = daily_allowance(c.host);
  // 32767 is shown as "unlimited"; any other allowance is in K, shown with its byte count (for
  // example, 5 K is 5120 bytes).
  c.found("Daily allowance", allowance == 32767
                                 ? std::string("unlimited")
                                 : std::to_string(allowance) + " K (" +
                                       std::to_string(int64_t(allowance) * 1024) + " bytes)");
}

void check_users_sys(DoorCheck& c) {
  if (!check_host_file(c, "USERS.SYS", users_sys_path(c.host), load_users_sys, c.users_length))
    return;
  c.users_read = true;
  // A short file is reported, but the user fields that were read are still shown below.
  if (c.users_length < users_sys_fixed_size)
    c.problem("USERS.SYS is " + std::to_string(c.users_length) +
                  " bytes, shorter than its header and user record (258 bytes)",
              "have the host write USERS.SYS for this door (the USERS.SYS switch of the door's "
              "entry in the host's door list)");
  const UserFields& user = c.host.user;
  c.found("User", (user.name.empty() ? "(no name)" : user.name) + ", security level " +
                      std::to_string(user.security_level));
  // The download figures and the name comparison both need PCBOARD.SYS.
  if (c.pcboard_read) {
    c.found("Downloaded today", std::to_string(bytes_downloaded_today(c.host)) + " bytes" +
                                    (daily_allowance(c.host) == 32767
                                         ? std::string()
                                         : ", " + std::to_string(bytes_left_today(c.host)) +
                                               " bytes left today"));
    // A USERS.SYS left from another call would bank on another user's
    // account. PCBOARD.SYS holds only the name's first places.
    const std::string in_pcboard = trim_end(c.host.call.full_name, " ");
    // The USERS.SYS name is cut to the PCBOARD.SYS field width before both sides lose trailing
    // blanks, so a longer name matches on its first places; the case of letters is ignored.
    const std::string in_users = trim_end(user.name.substr(0, pcboard_sys::full_name.width), " ");
    // An empty name on either side is not compared, so a blank field raises no mismatch.
    if (!in_pcboard.empty() && !in_users.empty() && !same_ignoring_case(in_pcboard, in_users))
      c.problem("PCBOARD.SYS is for " + in_pcboard + " but USERS.SYS for " + user.name +
                    "; the two files are from different calls",
                "have the host write both files for every call it runs the door for");
  }
}

void check_bank_record(DoorCheck& c) {
  // The bank record lies past the fixed part; a file shorter than that was already reported.
  if (!c.users_read || c.users_length < users_sys_fixed_size) return;
  const FoundBankRecord found = find_bank_record(c.host, O_RDONLY);
  // An open failure was already reported by check_host_file, so nothing more is said here.
  if (found.open_error != 0) return;  // said with the file's access
  const uint64_t at = users_sys_bank_offset(c.host.users_header);
  if (!found.bank) {
    c.problem("USERS.SYS (" + std::to_string(c.users_length) +
                  " bytes) ends before the bank record at byte " + std::to_string(at) +
                  "; the caller is told \"Notify Sysop That TPA is not installed\"",
              "install the bank in the host as the application PCB-VALTREN with 55 bytes per "
              "user (PCBSM), so the host puts the caller's record into USERS.SYS");
    return;
  }
  const BankRecord& bank = *found.bank;
  std::string balance = std::to_string(bank.time_balance) + " minutes, " +
                        std::to_string(bank.bytes_balance) + " bytes";
  // A non-zero no_access is stated with the balance as a finding, not listed as a problem.
  if (bank.no_access != 0) balance += "; barred from the door, so the caller is shown LOCKOUT";
  c.found("Bank balance", balance + " (record at byte " + std::to_string(at) + ")");
}

void check_config(DoorCheck& c) {
  const std::string fix_missing =
      "create it with valmgr in the door's working directory (set the limits under Security "
      "Information, then Exit saves it)";
  FileStatus read = read_config(c.texts, c.config);
  if (!read) {
    c.problem(read.error->text + "; the caller is told to notify the sysop that VALTREN.CFG is "
                                 "missing",
              read.error->code == ENOENT ? fix_missing : door_user_may("read", "r"));
    return;
  }
  c.config_read = true;
  auto path = resolve_in_dir(c.texts.work_dir, "VALTREN.CFG");
  // When the length cannot be found it counts as 0 bytes and is then reported as a wrong size.
  auto length = file_length(*path);
  const uint64_t size = length ? *length : 0;
  c.found("VALTREN.CFG", path->string() + ", " + std::to_string(size) + " bytes");
  // The older layout's size is tested first, so that file gets the conversion fix rather than the
  // generic size message.
  if (size == OldConfigRecord::size)
    c.problem("VALTREN.CFG is in the older 15-level layout (228 bytes); the door misreads its "
              "limits",
              "run valconv in the door's working directory to convert it");
  else if (size != ConfigRecord::size)
    c.problem("VALTREN.CFG is " + std::to_string(size) +
                  " bytes, not 3409; the rows past its end read as level 0 without limits",
              "save it again with valmgr (Exit writes the whole file)");
}

void check_limits_row(DoorCheck& c) {
  if (!c.config_read || !c.users_read) return;
  const int level = c.host.user.security_level;
  const uint16_t row = find_level_row(c.config, c.host);
  // find_level_row gives a value of rows or more when no row matches the level.
  if (row >= ConfigRecord::rows) {
    c.problem("security level " + std::to_string(level) +
                  " has no row in VALTREN.CFG; the caller is shown LVLMIS and sent back to the "
                  "host",
              level >= 0 && level <= 255
                  ? "add a row for level " + std::to_string(level) +
                        " with its four limits in valmgr (Security Information)"
                  : std::string("VALTREN.CFG holds levels 0 to 255 only: give the user a level "
                                "the bank knows"));
    return;
  }
  const LevelLimits limits = limits_of_row(c.config, row);
  // The row is shown 1-based, with 15 rows to a page: row index 16 shows as row 17 on page 2.
  c.found("Limits row", "row " + std::to_string(row + 1) + " (page " + std::to_string(row / 15 + 1) +
                            ") for level " + std::to_string(level) + ": " +
                            std::to_string(limits.minutes_per_day) + " minutes a day, " +
                            std::to_string(limits.minutes_to_store) + " to store; " +
                            std::to_string(limits.bytes_per_day) + " bytes a day, " +
                            std::to_string(limits.bytes_to_store) + " to store");
  // Both limits to store at 0 or less is stated as a finding, not listed as a problem.
  if (limits.minutes_to_store <= 0 && limits.bytes_to_store <= 0)
    c.found("Bank services", "none for this level (both limits to store are 0 or less)");
}

// Lines of a prompt text as the loader meets them: their count, the first
// one too long to be taken whole, and whether the last lacks its line end.
struct PromptTextShape {
  int lines = 0;
  // Only lines among the first prompt_line_count are judged, since later lines are never loaded.
  int first_long = 0;  // 1-based; 0 when none
  std::size_t first_long_length = 0;
  bool last_unended = false;
};

// Splits on LF only: "a\nb" gives 2 lines with the last unended, while "a\nb\n" gives 2 lines with
// both ended, because the loop stops when start reaches the end.
PromptTextShape shape_of(std::string_view text) {
  PromptTextShape shape;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    const std::size_t length = (last ? text.size() : end) - start;
    ++shape.lines;
    // The first over-long line is enough, since it shifts every line after it.
    if (shape.first_long == 0 && length > longest_prompt_line && shape.lines <= prompt_line_count) {
      shape.first_long = shape.lines;
      shape.first_long_length = length;
    }
    if (last) {
      shape.last_unended = true;
      break;
    }
    start = end + 1;
  }
  return shape;
}

void check_prompt_text(DoorCheck& c) {
  const std::string wanted = prompt_text_name_with_extension(c.host);
  PromptTextFile file = read_prompt_text(c.texts, c.host);
  // A name other than VALTEXT is reported, with whether that file or VALTEXT was read.
  if (wanted != "VALTEXT")
    c.found("Language", wanted + (file.name == wanted ? " is used" : " is not there; VALTEXT is used"));
  if (!file.text) {
    c.problem(file.text.error().text + "; the caller is told to notify the sysop that VALTEXT is "
                                       "missing",
              file.text.error().code == ENOENT
                  ? "put the 53-line VALTEXT (the door's prompt texts) in the door's working "
                    "directory"
                  : door_user_may("read", "r"));
    return;
  }
  const PromptTextShape shape = shape_of(*file.text);
  const std::string name = file.path.string();
  c.found("Prompt text", name + ", " + std::to_string(shape.lines) + " lines");
  // Lines past the end load as empty entries, since load_prompt_lines clears every entry before it
  // reads.
  if (shape.lines < prompt_line_count)
    c.problem(name + " has " + std::to_string(shape.lines) + " lines, not 53; lines " +
                  std::to_string(shape.lines + 1) + " to 53 show nothing (among them the pause "
                                                    "line 51 and the goodbye line 53)",
              "add the missing lines; each line's place says what it is for");
  if (shape.first_long != 0)
    c.problem("line " + std::to_string(shape.first_long) + " of " + name + " has " +
                  std::to_string(shape.first_long_length) +
                  " characters, more than 78; it is split and every later line moves down one "
                  "place",
              "shorten line " + std::to_string(shape.first_long) + " to 78 characters");
  else if (shape.last_unended && shape.lines <= prompt_line_count)
    c.problem("line " + std::to_string(shape.lines) + " of " + name +
                  " has no line end; the door drops its last character",
              "end the last line with a line end");
}

// Whether a call's sharing probe can make TEST.$$$ in the working
// directory; found without making it.
bool check_test_file(DoorCheck& c) {
  // An empty working directory means the current one.
  const fs::path dir = c.texts.work_dir.empty() ? fs::path(".") : fs::path(c.texts.work_dir);
  std::optional<std::string> what;
  auto test = resolve_in_dir(c.texts.work_dir, "TEST.$$$");
  std::error_code ec;
  // An existing TEST.$$$ is judged by its own access; otherwise the question is whether the
  // directory can take a new file, and nothing is created either way.
  if (test && fs::exists(*test, ec))
    what = access_problem(*test, probe_file_access(*test));
  else
    what = directory_write_problem(dir);
  // True is passed to check_display_files as shared_open_ok.
  if (!what) return true;
  c.problem(*what + "; the door cannot make its TEST.$$$ there, so a colour caller gets no plain "
                    "display file in place of a missing colour one",
            "let the user the door runs as (" + running_user() +
                ") write the door's working directory");
  return false;
}

void check_display_files(DoorCheck& c, bool shared_open_ok) {
  std::string shown;
  for (const char* base : display_base_names) {
    // The candidate names depend on the colour mode and on whether the TEST.$$$ probe would work.
    const std::vector<std::string> names = display_file_names(base, c.ansi_mode, shared_open_ok);
    std::vector<FileError> failures;
    std::optional<std::string> used;
    // The first readable name wins; every failure before it is kept.
    for (const std::string& name : names) {
      auto text = read_display_file(c.texts, name);
      if (text) {
        used = name;
        break;
      }
      failures.push_back(text.error());
    }
    if (!used) {
      std::string what;
      for (const FileError& failure : failures) what += (what.empty() ? "" : " and ") + failure.text;
      std::string wanted;
      for (const std::string& name : names) wanted += (wanted.empty() ? "" : " or ") + name;
      // The caller's message names the last candidate, and the fix goes by the last failure's
      // error code.
      c.problem(what + "; the caller is told \"Notify Sysop [" + names.back() +
                    "] File is Missing?\"",
                failures.back().code == ENOENT
                    ? "put " + wanted + " in the door's working directory"
                    : door_user_may("read", "r"));
      continue;
    }
    // A name that exists but cannot be read is still a problem even when a later name was shown
    // instead; plain absence is not.
    for (const FileError& failure : failures)
      if (failure.code != ENOENT)
        c.problem(failure.text + "; the caller is shown " + *used + " instead",
                  door_user_may("read", "r"));
    shown += (shown.empty() ? "" : ", ") + *used;
  }
  if (!shown.empty()) c.found("Display files", shown);
}

}  // namespace

// Steps run in an order that fills what later steps read: the host files after the host directory,
// the bank after USERS.SYS, the limits row after VALTREN.CFG, the TEST.$$$ probe before the
// display files.
SetupReport check_door_setup(const std::string& host_dir_argument, const std::string& work_dir) {
  DoorCheck c;
  c.host.host_dir = host_dir_from_argument(host_dir_argument);
  // The same files as the call's relative names find, named in full.
  c.texts.work_dir = trim_end(shown_path(work_dir.empty() ? "." : work_dir).string(), "/") + "/";
  check_host_dir(c);
  c.found("Door directory", c.texts.work_dir);
  if (c.host_dir_found) {
    check_pcboard_sys(c);
    check_users_sys(c);
    check_bank_record(c);
  }
  check_config(c);
  check_limits_row(c);
  check_prompt_text(c);
  const bool shared_open_ok = check_test_file(c);
  check_display_files(c, shared_open_ok);
  // The report is moved out of the local check, which is not used afterwards.
  return std::move(c.report);
}

std::string door_setup_text(const SetupReport& report) {
  return setup_report_text(report, "valtren set-up check", "a call would work");
}

std::optional<SetupCheckAsked> setup_check_asked(const CommandLine& line) {
  std::optional<SetupCheckAsked> asked;
  std::string other;
  for (const GivenOption& given : line.options) {
    // Any option not named --check is noted; only the first one ends up in the refusal.
    if (given.name != "--check") {
      if (other.empty()) other = std::string(given.name);
      continue;
    }
    // A second --check is refused at once, with no host directory.
    if (asked) return SetupCheckAsked{{}, "give --check once"};
    asked = SetupCheckAsked{given.value, {}};
  }
  // A line without --check gives nothing, whatever else it holds.
  if (!asked) return std::nullopt;
  // Another option is refused before a stray word; the host directory is kept even in a refusal.
  if (!other.empty()) asked->refusal = "--check goes with --drive only, not with " + other;
  else if (!line.words.empty())
    asked->refusal = "--check takes one host directory, not also \"" + line.words.front() + "\"";
  return asked;
}

// No work_dir is passed, so the door files are looked for in the current directory.
int run_door_setup_check(const std::string& host_dir) {
  const SetupReport report = check_door_setup(host_dir);
  return print_setup_report(report, door_setup_text(report), "valtren");
}

}  // namespace valtren
