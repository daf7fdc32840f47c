// Write-backs that fail, in process: region writes put back byte for byte,
// bank transactions leaving memory and files as they were, the sysop keys
// that write, and host files that exist but cannot be opened at start.
// /dev/full in place of a host file makes its writes fail, also as root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/bank_services.h"
#include "door/host_files.h"
#include "door/host_writes.h"
#include "door/sysop_keys.h"
#include "door_board.h"
#include "in_process.h"
#include "records/pcboard_sys.h"
#include "records/users_sys.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

// Puts /dev/full where a file was and the file back when done.
class FullDevice {
public:
  // Moves the file aside to its name plus ".aside" and puts a symlink to /dev/full at its path.
  // The rename must come first, because create_symlink fails on a path that already exists. Writes
  // through the link fail with "No space left on device", which the expected sysop notices below
  // spell out.
  explicit FullDevice(fs::path file) : file_(std::move(file)), aside_(file_.string() + ".aside") {
    fs::rename(file_, aside_);
    fs::create_symlink("/dev/full", file_);
  }
  // fs::remove deletes the symlink itself, not /dev/full, so the rename can then put the real file
  // back. Tests scope each FullDevice in a block so the file is restored before its bytes are
  // compared.
  ~FullDevice() {
    fs::remove(file_);
    fs::rename(aside_, file_);
  }
  // Copying is deleted because two copies would each remove the link and rename the file back.
  FullDevice(const FullDevice&) = delete;
  FullDevice& operator=(const FullDevice&) = delete;

private:
  fs::path file_, aside_;
};

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// A's region starts at offset 2 and is 6 bytes long, so it spans 2 to 8. With "0123" the write
// grows A to 8, and the put-back must cut it to 4. With "0" the write starts past the end. With
// "01234567" it ends exactly at the end, so the length is unchanged either way.
TEST(RegionWrites, ALaterFailurePutsBackWhatWasWritten) {
  struct Case {
    const char* why;
    std::string a_before;  // "" = no file A
    bool a_may_create;
    std::string a_after;   // A after the failed sequence ("" = no file A)
  } cases[] = {
      {"A's bytes come back", "0123456789", false, "0123456789"},
      {"a shorter A gets its old length back", "0123", false, "0123"},
      {"an A the write starts past the end of gets its old length back", "0", false, "0"},
      {"an A the write ends at the end of keeps its length", "01234567", false, "01234567"},
      {"an A created for the write is removed", "", true, ""},
  };
  // Each case gets a fresh TempDir, so no A or B carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    fs::path a = dir / "A", b = dir / "B";
    if (!c.a_before.empty()) write_all(a, c.a_before);
    // /dev/full opens without error, so B fails only at its write, after A's write has already
    // gone through; hence at_open is false and A has something to put back.
    fs::create_symlink("/dev/full", b);
    const RegionWrite writes[] = {
        {a.string(), 2, bytes_of("abcdef"), "the first region", c.a_may_create},
        {b.string(), 0, bytes_of("xyz"), "the second region", false},
    };
    WriteOutcome outcome = write_regions(writes);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(outcome.put_back_whole());
    const WriteFailure& f = outcome.failures[0];
    EXPECT_EQ(failure_text(f),
              "Sysop-> " + b.string() + ": writing the second region failed: No space left on device\r\n");
    EXPECT_FALSE(f.at_open);
    // An empty a_after means A must be gone: the put-back removes a file the write itself created.
    if (c.a_after.empty()) {
      EXPECT_FALSE(fs::exists(a));
    } else {
      auto now = read_all(a);
      EXPECT_EQ(std::string(now.begin(), now.end()), c.a_after);
    }
  }
}

// The first region names a file that does not exist and may not be created. Opening it fails with
// ENOENT, and A, listed second, still holds "keep".
TEST(RegionWrites, AFileThatCannotBeOpenedStopsBeforeAnyWrite) {
  TempDir dir;
  fs::path a = dir / "A", missing = dir / "missing";
  write_all(a, std::string("keep"));
  const RegionWrite writes[] = {
      {missing.string(), 0, bytes_of("new"), "the record", false},
      {a.string(), 0, bytes_of("lost"), "the other record", false},
  };
  WriteOutcome outcome = write_regions(writes);
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_TRUE(outcome.failures[0].at_open);
  EXPECT_EQ(outcome.failures[0].error, ENOENT);
  EXPECT_FALSE(fs::exists(missing)) << "nothing is created unless allowed";
  auto now = read_all(a);
  EXPECT_EQ(std::string(now.begin(), now.end()), "keep");
}

// The door on a board of its own, past start-up.
struct BoardDoor : InProcessDoor {
  DoorBoard board;
  // host_dir ends in '/', so the expected notices can be built as host_dir followed by the file
  // name. Prompt lines are numbered from 1 but stored from index 0.
  BoardDoor() {
    io.ansi_mode = false;
    host.host_dir = board.host.string() + "/";
    texts.work_dir = board.door.string();
    figures.level_row = 0;
    for (int k = 1; k <= prompt_line_count; ++k) texts.prompt_lines[k - 1] = default_prompt_line(k);
  }
  // The order matters: the board's files are written before they are read, and PCBOARD.SYS is
  // parsed before the bank record is read. The limits come from row 0 of the board's config,
  // matching level_row 0.
  void start() {
    board.write();
    read_host_files(io, host);
    parse_pcboard_sys(io, host, figures);
    read_bank_record(io, host, figures);
    figures.limits = limits_of_row(board.config, 0);
  }
};

// Everything a transaction may change in memory.
struct Memory {
  BankBytes bank;
  pcboard_sys::Image pcboard;
  users_sys_header::Image header;
  users_sys_record::Image record;
  int16_t minutes_adjust, last_minutes;
  int32_t last_bytes;
};
// The bank is compared as the bytes store_bank_record makes of it; the host images are compared
// whole.
Memory memory_of(const InProcessDoor& d) {
  return {store_bank_record(d.figures.bank), d.host.pcboard_sys,     d.host.users_header,
          d.host.users_record,               d.figures.minutes_adjust, d.figures.last_minutes,
          d.figures.last_bytes};
}

// Each command runs with one host file on /dev/full. Nothing in memory or in either file may
// change, and the caller must be told nothing was saved. The expected last_minutes and last_bytes
// default to the 3 and 33 set below. WT expects 40, matching the time balance of 40, and WB
// expects 6000, matching the bytes balance of 6000.
TEST(FailedTransactions, LeaveMemoryAndBothFilesAsTheyWere) {
  struct Case {
    const char* command;
    const char* keys;    // amount and the pause after the failure
    const char* broken;  // the file on a full device
    const char* action;  // what failed, as the sysop is told
    // The macros' figures: an offer made before the amount stays, as it
    // does after an amount of 0; the amount itself never shows.
    int16_t last_minutes = 3;
    int32_t last_bytes = 33;
  } cases[] = {
      {"ST", "10\r\r", "PCBOARD.SYS", "writing the call record"},
      {"ST", "10\r\r", "USERS.SYS", "writing the user record"},
      {"WT", "10\r\r", "USERS.SYS", "writing the bank record", 40},
      {"WT", "10\r\r", "PCBOARD.SYS", "writing the call record", 40},
      {"SB", "1000\r\r", "USERS.SYS", "writing the user record", 3, 102400},
      {"WB", "1000\r\r", "USERS.SYS", "writing the bank record", 3, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " with " + c.broken + " full");
    BoardDoor d;
    d.connect_caller();
    d.board.bank.time_balance = 40;
    d.board.bank.bytes_balance = 6000;
    d.start();
    d.figures.last_minutes = 3;
    d.figures.last_bytes = 33;
    // The snapshot is taken after the macro figures are set and before any failure; the per-case
    // offer then overrides its two figures.
    Memory before = memory_of(d);
    before.last_minutes = c.last_minutes;
    before.last_bytes = c.last_bytes;
    // The file bytes are read before FullDevice puts /dev/full in their place.
    const auto pcboard_file = d.board.pcboard_now();
    const auto users_file = d.board.users_now();
    {
      FullDevice full(d.board.host / c.broken);
      // The keys are queued before the command runs: the amount with Enter, then one more Enter
      // for the pause after the failure.
      d.keys.type(c.keys);
      std::string command = c.command;
      if (command == "ST") store_time(d.io, d.host, d.figures, d.texts);
      if (command == "WT") withdraw_time(d.io, d.host, d.figures, d.texts);
      if (command == "SB") store_bytes(d.io, d.host, d.figures, d.texts);
      if (command == "WB") withdraw_bytes(d.io, d.host, d.figures, d.texts);
    }
    const Memory after = memory_of(d);
    EXPECT_EQ(after.bank, before.bank);
    EXPECT_EQ(after.pcboard, before.pcboard);
    EXPECT_EQ(after.header, before.header);
    EXPECT_EQ(after.record, before.record);
    EXPECT_EQ(after.minutes_adjust, before.minutes_adjust);
    EXPECT_EQ(after.last_minutes, before.last_minutes);
    EXPECT_EQ(after.last_bytes, before.last_bytes);
    // 60 is the minutes_left the InProcessDoor constructor sets, so a failed time transaction
    // leaves it untouched.
    EXPECT_EQ(d.figures.minutes_left, 60);
    EXPECT_EQ(d.board.pcboard_now(), pcboard_file);
    EXPECT_EQ(d.board.users_now(), users_file);
    std::string caller = d.caller_received();
    std::size_t told = caller.find("Sorry, this could not be saved: nothing was changed.\r\n");
    ASSERT_NE(told, std::string::npos) << caller;
    // "[L51] " must come after the apology, and none of the three other line tags may appear
    // anywhere the caller heard.
    EXPECT_NE(caller.find("[L51] ", told), std::string::npos) << "a pause follows: " << caller;
    for (const char* done : {"[L34]", "[L45]", "[L50]"}) EXPECT_EQ(caller.find(done), std::string::npos);
    ASSERT_FALSE(d.io.sysop_notices.empty());
    EXPECT_EQ(d.io.sysop_notices.front(), "Sysop-> " + d.host.host_dir + c.broken + ": " + c.action +
                                                 " failed: No space left on device\r\n");
  }
}

TEST(SysopKeyWrites, PcboardSysIsRewrittenInPlaceNeverCut) {
  BoardDoor d;
  d.start();
  auto longer = d.board.pcboard_now();
  // Four bytes past the record stand in for host data the door must leave alone.
  longer.insert(longer.end(), {'T', 'A', 'I', 'L'});  // host bytes past the record
  write_all(d.board.pcboard_path(), longer);
  struct stat st_before {};
  ASSERT_EQ(stat(d.board.pcboard_path().c_str(), &st_before), 0);
  toggle_exit_flag(d.sysop);
  auto now = d.board.pcboard_now();
  // The same size, the same trailing "TAIL" and the same inode show the rewrite went into the
  // existing file: it neither cut it short nor replaced it with a new file.
  ASSERT_EQ(now.size(), longer.size());
  EXPECT_EQ(load(now, pcboard_sys::sysop_flag), "X");
  EXPECT_EQ(std::string(now.end() - 4, now.end()), "TAIL");
  struct stat st_after {};
  ASSERT_EQ(stat(d.board.pcboard_path().c_str(), &st_after), 0);
  EXPECT_EQ(st_after.st_ino, st_before.st_ino) << "the same file, not a new one";
}

// Each of the four switches writes PCBOARD.SYS. With the write failing, the call must end with
// status 0, and the image, the console's copies and the file must stay as they were.
TEST(SysopKeyWrites, AFailedSwitchKeepsTheOldImageAndEndsTheCall) {
  struct Case {
    int (*key)(SysopConsole&);
    const char* why;
  } cases[] = {{toggle_exit_flag, "Alt-X"}, {toggle_next_flag, "Alt-N"},
               {toggle_page_bell, "F4"},    {toggle_caller_alarm, "F7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BoardDoor d;
    d.start();
    const auto image = d.host.pcboard_sys;
    const auto file = d.board.pcboard_now();
    // -1 stays only if no CallEnded was thrown, so a switch that returns normally fails the check
    // on status.
    int status = -1;
    {
      FullDevice full(d.board.pcboard_path());
      try {
        c.key(d.sysop);
      } catch (const CallEnded& ended) {
        status = ended.status;
      }
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(d.host.pcboard_sys, image);
    // Each console field is compared with the first character of the same field in the old image.
    EXPECT_EQ(d.console.sysop_flag, load(image, pcboard_sys::sysop_flag)[0]);
    EXPECT_EQ(d.console.page_bell[0], load(image, pcboard_sys::page_bell)[0]);
    EXPECT_EQ(d.console.caller_alarm[0], load(image, pcboard_sys::caller_alarm)[0]);
    EXPECT_EQ(d.board.pcboard_now(), file);
    ASSERT_EQ(d.io.sysop_notices.size(), 1u);
    EXPECT_EQ(d.io.sysop_notices[0], "Sysop-> " + d.host.host_dir +
                                            "PCBOARD.SYS: writing the call record failed: No space left on device\r\n");
  }
}

TEST(SysopKeyWrites, ALockOutThatCannotBeWrittenChangesNothing) {
  BoardDoor d;
  d.connect_caller();
  d.start();
  const auto record = d.host.users_record;
  const auto file = d.board.users_now();
  {
    FullDevice full(d.board.users_path());
    // A failed lock-out must not end the call. The security level stays 10, nothing is sent to the
    // caller, and only the sysop hears of it.
    EXPECT_NO_THROW(lock_caller_out(d.sysop)) << "the call goes on";
  }
  EXPECT_EQ(d.host.user.security_level, 10);
  EXPECT_EQ(d.host.users_record, record);
  EXPECT_EQ(d.board.users_now(), file);
  EXPECT_NE(d.io.link, nullptr) << "the line is still up";
  EXPECT_EQ(d.caller_received(), "") << "the caller is not told of a lock-out that did not happen";
  ASSERT_EQ(d.io.sysop_notices.size(), 1u);
  EXPECT_NE(d.io.sysop_notices[0].find("USERS.SYS: writing the user record failed: No space left on device"),
            std::string::npos);
}

// A host file that is there but cannot be opened is named with the reason,
// never called missing; the statuses stay 1 at start and 99 for the bank.
TEST(StartUpChecks, AHostFileThatCannotBeOpenedIsNamedWithTheReason) {
  struct Case {
    const char* file;
    bool at_bank_record;
    int status;
  } cases[] = {{"PCBOARD.SYS", false, 1}, {"USERS.SYS", false, 1}, {"USERS.SYS", true, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.at_bank_record ? " at the bank record" : " at start"));
    BoardDoor d;
    d.board.write();
    // status_of returns the status of a CallEnded, or -1 when the step returns normally.
    auto status_of = [&](auto step) {
      try {
        step();
      } catch (const CallEnded& ended) {
        return ended.status;
      }
      return -1;
    };
    // For the bank-record case the host files are read and parsed first, while USERS.SYS is still
    // a file, so only read_bank_record meets the directory.
    if (c.at_bank_record) {
      read_host_files(d.io, d.host);
      parse_pcboard_sys(d.io, d.host, d.figures);
    }
    fs::remove(d.board.host / c.file);
    // A directory at the file's path exists, but opening it for reading and writing fails with
    // EISDIR, shown as "Is a directory".
    fs::create_directory(d.board.host / c.file);  // there, but no file to open
    int status = c.at_bank_record ? status_of([&] { read_bank_record(d.io, d.host, d.figures); })
                                  : status_of([&] { read_host_files(d.io, d.host); });
    EXPECT_EQ(status, c.status);
    ASSERT_EQ(d.io.sysop_notices.size(), 1u);
    EXPECT_EQ(d.io.sysop_notices[0], "Sysop-> " + d.host.host_dir + c.file +
                                            ": opening for reading and writing failed: Is a directory\r\n");
  }
}

}  // namespace
}  // namespace valtren::testing
