// valmgr's lines in the transaction log, through the real terminal in
// tmux on a sample board: a record edited on the users screen and the save
// with the row it changed; records only paged through and a save with no
// change; --log none; --log - held off the full screen until it is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "log_lines.h"
#include "manager_pane.h"
#include "records/config_record.h"
#include "sample_board.h"
#include "syscall_kill.h"
#include "users_board.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::LogLine;
using testing::read_log;
using testing::SampleBoard;
using tmux_test::ManagerPane;
using tmux_test::ProgramPane;

// The text that shows valmgr's main menu is on screen; each test waits for it before sending menu
// keys, and again after leaving a screen.
constexpr const char* menu_exit = ManagerPane::menu_exit;

// valmgr with its options, in the door directory of `board`.
bool start_valmgr(ProgramPane& pane, const SampleBoard& board,
                  std::vector<std::string> options = {}, std::string wrapper = {}) {
  // The options follow the program path in order, so a test's extra arguments such as "--log none"
  // reach valmgr unchanged.
  std::vector<std::string> command = {VALTREN_BIN_DIR "/src/manager/valmgr"};
  command.insert(command.end(), options.begin(), options.end());
  // valmgr runs in the board's door directory, so the default VALTREN.LOG lands there. An empty
  // wrapper runs it directly; otherwise the wrapper, such as an strace command, is put in front of
  // it.
  return pane.start({.command = command,
                     .cwd = board.dir / "door",
                     .environment = {"VALTREN_DRIVES=" + board.drive_list()},
                     .wrapper = wrapper});
}

// User k's name and bank record as USERS.INF holds them.
struct InfUser {
  // The name with its trailing blanks removed.
  std::string name;
  // Decoded from the bank bytes that door_bank_offset locates for this record.
  BankRecord bank;
};

// Reads USERS.INF afresh on each call, so a call before a run gives the old values and a call
// after gives what valmgr wrote.
InfUser inf_user(const SampleBoard& board, int64_t k) {
  const auto inf = file_bytes(board.inf());
  // The header's app count and record size are both needed to find where record k starts.
  const uint16_t apps = load(inf, users_inf_header::app_count);
  const uint32_t size = load(inf, users_inf_header::record_size);
  const char* name = reinterpret_cast<const char*>(inf.data()) +
                     users_inf_record_offset(apps, size, uint64_t(k));
  InfUser user;
  // strnlen caps the name at 25 bytes when the field holds no NUL.
  user.name = std::string(name, strnlen(name, 25));
  // If the name is all blanks, find_last_not_of returns npos; npos + 1 wraps to 0, so everything
  // is erased and the name is empty.
  user.name.erase(user.name.find_last_not_of(' ') + 1);
  BankBytes bytes{};
  // Copies exactly BankBytes' size, starting at the bank offset for record k.
  std::memcpy(bytes.data(), inf.data() + testing::door_bank_offset(inf, k), bytes.size());
  user.bank = load_bank_record(bytes);
  return user;
}

TEST(ValmgrLog, AnEditedRecordAndTheSaveSayWhatChanged) {
  if (!ProgramPane::available()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  // Read before valmgr starts, so these are the values the log lines must show on the left of each
  // ">".
  const InfUser first = inf_user(board, 0);
  const ConfigRecord config = load_config_record(file_bytes(board.cfg()));
  ProgramPane pane("valmgr");
  ASSERT_TRUE(start_valmgr(pane, board));
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Record Number: 1     of")) << pane.capture();
  // Balance of Time of record 1 becomes -77; record 2 is passed through.
  pane.keys({"Tab", "Tab", "Tab", "Tab", "DC", "DC", "DC", "DC", "DC", "-", "7", "7", "NPage"});
  // NPage writes record 1 back before record 2 appears; record 2 is then paged past unchanged.
  ASSERT_TRUE(pane.wait_for("Record Number: 2     of")) << pane.capture();
  pane.keys({"NPage"});
  ASSERT_TRUE(pane.wait_for("Record Number: 3     of")) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  // The level of row 1 becomes 50.
  pane.keys({"s"});
  // "s" opens the security limits screen at page 1.
  ASSERT_TRUE(pane.wait_for("Page  1 of 17")) << pane.capture();
  pane.keys({"5", "0", " ", "Escape"});
  ASSERT_TRUE(pane.wait_gone("Security Limits")) << pane.capture();
  // Enter at the menu ends valmgr, and this test expects exit status 0.
  pane.keys({"Enter"});
  ASSERT_EQ(pane.wait_for_exit(), 0) << pane.capture();

  // Checks first that the edit reached the file, so that a log failure cannot hide a write that
  // never happened.
  ASSERT_EQ(inf_user(board, 0).bank.time_balance, -77);
  const std::vector<LogLine> lines = read_log(board.dir / "door" / "VALTREN.LOG");
  // Two lines: the edit of record 1 and the save. Record 2, passed through unchanged, adds none.
  ASSERT_EQ(lines.size(), 2u);
  for (const LogLine& l : lines) {
    EXPECT_TRUE(l.whole) << l.text;
    EXPECT_EQ(l["node"], "-");
    EXPECT_EQ(l["status"], "ok");
  }
  const LogLine& edit = lines[0];
  EXPECT_EQ(edit["action"], "user-edit");
  EXPECT_EQ(edit["user"], first.name);
  const std::string balance = std::to_string(first.bank.time_balance);
  const std::string bytes = std::to_string(first.bank.bytes_balance);
  // Old and new values are joined by ">"; an old balance of 120 gives "120>-77".
  EXPECT_EQ(edit["minutes"], balance + ">-77");
  // Bytes were not touched, so both sides carry the same number.
  EXPECT_EQ(edit["bytes"], bytes + ">" + bytes);
  EXPECT_EQ(edit["detail"], "record 1: time_balance " + balance + ">-77");
  const LogLine& save = lines[1];
  EXPECT_EQ(save["action"], "config-save");
  EXPECT_EQ(save["user"], "-");
  // Row numbers start at 1 while the array starts at 0, so row 1 is security_levels[0]. An old
  // level of 10 gives "row 1: level 10>50".
  EXPECT_EQ(save["detail"],
            "row 1: level " + std::to_string(config.security_levels[0]) + ">50");
}

// Paging through writes every record back unchanged: no line for those.
// The save is logged all the same, saying nothing changed.
TEST(ValmgrLog, RecordsPassedThroughAreNotLoggedAndAnUnchangedSaveSaysSo) {
  if (!ProgramPane::available()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  ProgramPane pane("valmgr");
  ASSERT_TRUE(start_valmgr(pane, board));
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Record Number: 1     of")) << pane.capture();
  // The NPage presses move from record 1 to record 3 without typing a value; no record line may
  // follow.
  pane.keys({"NPage", "NPage", "M-b", "M-t", "Escape"});
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  // "e" leaves through the menu; the config save is logged even though no row changed.
  pane.keys({"e"});
  ASSERT_EQ(pane.wait_for_exit(), 0) << pane.capture();
  const std::vector<LogLine> lines = read_log(board.dir / "door" / "VALTREN.LOG");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["action"], "config-save");
  EXPECT_EQ(lines[0]["detail"], "no row changed");
}

// The record on screen is written back over whatever the file holds by
// then (the host may have copied a call's changes into it meanwhile): the
// line compares with the file, so such an overwrite shows in the log.
TEST(ValmgrLog, ARecordChangedBehindTheScreenShowsWhatTheWriteUndid) {
  if (!ProgramPane::available()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  const InfUser first = inf_user(board, 0);
  ProgramPane pane("valmgr");
  ASSERT_TRUE(start_valmgr(pane, board));
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Record Number: 1     of")) << pane.capture();
  // The file is changed while record 1 is already on screen, so what valmgr shows no longer
  // matches the file.
  auto inf = file_bytes(board.inf());
  // The cast keeps the sum in the 16-bit field's type; a balance of 120 becomes 127.
  const int16_t changed = static_cast<int16_t>(first.bank.time_balance + 7);
  store(std::span(inf).subspan(testing::door_bank_offset(inf, 0)), bank_fields::time_balance,
        changed);
  testing::write_file(board.inf(), inf);
  // Paging on writes the on-screen record, with its old balance, over the changed file.
  pane.keys({"NPage"});
  ASSERT_TRUE(pane.wait_for("Record Number: 2     of")) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"e"});
  ASSERT_EQ(pane.wait_for_exit(), 0) << pane.capture();
  const std::vector<LogLine> lines = read_log(board.dir / "door" / "VALTREN.LOG");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["action"], "user-edit");
  // The line goes from the file's value to the screen's: with the numbers above, "time_balance
  // 127>120".
  EXPECT_EQ(lines[0]["detail"], "record 1: time_balance " + std::to_string(changed) + ">" +
                                    std::to_string(first.bank.time_balance));
}

// A write the disk refuses: the line says what was not written and why,
// and the account as the file still holds it.
TEST(ValmgrLog, AFailedWriteBackIsLoggedWithItsReason) {
  if (!ProgramPane::available()) GTEST_SKIP() << "tmux is not installed";
  // An empty result means strace was not found.
  const std::string strace = testing::strace_program();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  SampleBoard board;
  const InfUser first = inf_user(board, 0);
  ProgramPane pane("valmgr");
  // when=1 makes only the first pwrite64 fail with ENOSPC, so the write-back of record 1 fails and
  // later writes succeed.
  ASSERT_TRUE(start_valmgr(pane, board, {},
                           testing::strace_command(strace, {"-qq", "-o", "/dev/null", "-e",
                                                            "inject=pwrite64:error=ENOSPC:when=1"})));
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Record Number: 1     of")) << pane.capture();
  pane.keys({"Tab", "Tab", "Tab", "Tab", "DC", "DC", "DC", "DC", "DC", "-", "7", "7", "NPage"});
  ASSERT_TRUE(pane.wait_for("Press any key to return to the record")) << pane.capture();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_gone("Press any key")) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"e"});
  ASSERT_EQ(pane.wait_for_exit(), 0) << pane.capture();
  const std::vector<LogLine> lines = read_log(board.dir / "door" / "VALTREN.LOG");
  ASSERT_EQ(lines.size(), 2u);
  const std::string balance = std::to_string(first.bank.time_balance);
  EXPECT_EQ(lines[0]["action"], "user-edit");
  EXPECT_EQ(lines[0]["status"], "failed");
  // Nothing was written, so the minutes stay the same on both sides.
  EXPECT_EQ(lines[0]["minutes"], balance + ">" + balance);
  // The detail holds the change that was not written, then the error window's lines joined by ";
  // ".
  EXPECT_EQ(lines[0]["detail"],
            "record 1: not written: time_balance " + balance + ">-77; Cannot write the bank record of " +
                first.name + " (record 1) to USERS.INF; " + board.inf().string() +
                ": writing: No space left on device; USERS.INF is as it was; the record stays on "
                "screen as it is");
  // The save after the failed write-back is still logged as the second line.
  EXPECT_EQ(lines[1]["action"], "config-save");
}

TEST(ValmgrLog, NoneKeepsNoLog) {
  if (!ProgramPane::available()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  ProgramPane pane("valmgr");
  ASSERT_TRUE(start_valmgr(pane, board, {"--log", "none"}));
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"e"});
  ASSERT_EQ(pane.wait_for_exit(), 0) << pane.capture();
  // With "none", not even the default log file is created.
  EXPECT_FALSE(fs::exists(board.dir / "door" / "VALTREN.LOG"));
}

// The full screen owns the terminal: lines for standard error wait until
// it is given back, then follow on the terminal.
TEST(ValmgrLog, StandardErrorLinesWaitForTheFullScreenToGo) {
  if (!ProgramPane::available()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  ProgramPane pane("valmgr");
  // "-" sends the log lines to standard error instead of a file.
  ASSERT_TRUE(start_valmgr(pane, board, {"--log", "-"}));
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Record Number: 1     of")) << pane.capture();
  pane.keys({"Tab", "Tab", "Tab", "Tab", "DC", "DC", "DC", "DC", "DC", "5", "NPage"});
  ASSERT_TRUE(pane.wait_for("Record Number: 2     of")) << pane.capture();
  // While the full screen is up, no log line may appear on it, even though the edit has already
  // been written.
  EXPECT_EQ(pane.capture().find("action="), std::string::npos) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"e"});
  ASSERT_EQ(pane.wait_for_exit(), 0) << pane.capture();
  // Waits for the pane's "EXIT=0" before capturing, so the lines printed after the screen is given
  // back are in the capture.
  ASSERT_TRUE(pane.wait_for("EXIT=0")) << pane.capture();
  const std::string screen = pane.capture();
  const auto edit = screen.find("action=user-edit");
  const auto save = screen.find("action=config-save");
  EXPECT_NE(edit, std::string::npos) << screen;
  EXPECT_NE(save, std::string::npos) << screen;
  // The held lines come out in the order they were made: the edit, then the save.
  EXPECT_LT(edit, save);
  // A log sent to standard error creates no log file.
  EXPECT_FALSE(fs::exists(board.dir / "door" / "VALTREN.LOG"));
}

// A log the sysop named must open; the default need not.
TEST(ValmgrLog, ALogThatCannotBeOpened) {
  if (!ProgramPane::available()) GTEST_SKIP() << "tmux is not installed";
  {
    SCOPED_TRACE("named by --log");
    SampleBoard board;
    const auto cfg = file_bytes(board.cfg());
    // The directory "no" does not exist, so the named log cannot be opened.
    const fs::path path = board.dir / "no" / "bank.log";
    ProgramPane pane("valmgr");
    ASSERT_TRUE(start_valmgr(pane, board, {"--log", path.string()}));
    // valmgr stops with status 2 before its menu appears.
    ASSERT_EQ(pane.wait_for_exit(), 2) << pane.capture();
    EXPECT_TRUE(pane.wait_for("valmgr: --log: " + path.string())) << pane.capture();
    // VALTREN.CFG is left exactly as it was.
    EXPECT_EQ(file_bytes(board.cfg()), cfg);
  }
  {
    SCOPED_TRACE("the default");
    SampleBoard board;
    // A directory under the default log name makes the open fail with "Is a directory", yet valmgr
    // still runs and exits with 0.
    fs::create_directory(board.dir / "door" / "VALTREN.LOG");
    ProgramPane pane("valmgr");
    ASSERT_TRUE(start_valmgr(pane, board));
    ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
    pane.keys({"e"});
    ASSERT_EQ(pane.wait_for_exit(), 0) << pane.capture();
    EXPECT_TRUE(pane.wait_for("valmgr: no transaction log:")) << pane.capture();
    EXPECT_TRUE(pane.wait_for("Is a directory")) << pane.capture();
  }
}

}  // namespace
}  // namespace valtren
