// The real valmgr in tmux when its writes fail (an unprivileged user, strace
// fault injection, a file size limit, a device behind VALTREN.CFG) and when
// its save is killed at each of its system calls: the sysop is told the
// file, the step and the reason, and USERS.INF and VALTREN.CFG are left whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "manager_pane.h"
#include "sample_board.h"
#include "syscall_kill.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::SampleBoard;
using tmux_test::ManagerPane;
using tmux_test::TmuxSession;

const std::string as_nobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
const std::string menu_exit = ManagerPane::menu_exit;

// The text inside the error window as one line: each window row's text
// (between its frame's bars) trimmed and joined with a blank, so a check
// does not depend on where a long path made the lines wrap.
std::string error_window_text(const std::string& screen) {
  const std::string bar = "║";
  std::string text;
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    const std::string line = screen.substr(start, end - start);
    start = end + 1;
    std::vector<std::size_t> bars;
    for (std::size_t at = line.find(bar); at != std::string::npos; at = line.find(bar, at + 1))
      bars.push_back(at);
    if (bars.size() != 4) continue;
    std::string inside = line.substr(bars[1] + bar.size(), bars[2] - bars[1] - bar.size());
    inside.erase(0, inside.find_first_not_of(' '));
    inside.erase(inside.find_last_not_of(' ') + 1);
    if (inside.empty()) continue;
    if (!text.empty()) text += ' ';
    text += inside;
  }
  return text;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The board laid out for an unprivileged valmgr: everything readable, the
// door directory (its working directory) its own unless `door_writable`
// is false.
void open_board_to_nobody(SampleBoard& board, bool door_writable) {
  fs::permissions(board.dir.path(), fs::perms(0755));
  if (!door_writable) return;
  for (const auto& e : fs::recursive_directory_iterator(board.dir / "door"))
    ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown((board.dir / "door").c_str(), 65534, 65534), 0);
}

TEST(ValmgrFailures, AReadOnlyUsersInfForAnUnprivilegedSysopSaysPermissionDenied) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run valmgr as another user";
  SampleBoard board;
  open_board_to_nobody(board, true);
  fs::permissions(board.inf(), fs::perms(0644));
  const auto inf_before = file_bytes(board.inf());
  const auto cfg_before = file_bytes(board.cfg());

  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start("", as_nobody));
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Press any key to return to the menu")) << pane.capture();
  EXPECT_EQ(error_window_text(pane.capture()),
            "Can't Open USERS.INF File " + board.inf().string() +
                ": opening for update: Permission denied Press any key to return to the menu")
      << pane.capture();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
  pane.keys({"e"});
  ASSERT_TRUE(pane.wait_ended()) << pane.capture();
  EXPECT_EQ(pane.status(), 0);
  EXPECT_EQ(file_bytes(board.inf()), inf_before);
  EXPECT_EQ(file_bytes(board.cfg()), cfg_before);
}

TEST(ValmgrFailures, AFailedWriteBackKeepsTheRecordOnScreenAndUsersInfAsItWas) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const std::string strace = testing::strace_program();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* why;
    std::string inject;
    std::string told;  // the error window's text, "{inf}" for USERS.INF's path
    int status;                     // once the sysop leaves
  };
  const std::vector<Case> cases = {
      {"the disk is full at the write; the old record goes back",
       "pwrite64:error=ENOSPC:when=1",
       "{inf}: writing: No space left on device "
       "USERS.INF is as it was; the record stays on screen as it is",
       0},
      {"every write fails: putting the old record back fails too, and so does the save",
       "pwrite64:error=EIO",
       "{inf}: writing: Input/output error "
       "{inf}: putting the old bank record back: Input/output error "
       "Part of the new bank record may be in USERS.INF",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SampleBoard board;
    const auto inf_before = file_bytes(board.inf());
    const auto cfg_before = file_bytes(board.cfg());
    ManagerPane pane(board.dir.path());
    ASSERT_TRUE(pane.start(
        "", testing::strace_command(strace, {"-qq", "-o", "/dev/null", "-e", "inject=" + c.inject})));
    ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
    pane.keys({"u"});
    ASSERT_TRUE(pane.wait_for("Record Number: 1     of  25")) << pane.capture();
    pane.keys({"Tab", "Tab", "Tab", "Tab", "DC", "DC", "DC", "DC", "DC", "-", "7", "7", "NPage"});
    ASSERT_TRUE(pane.wait_for("Press any key to return to the record")) << pane.capture();
    std::string told = c.told;
    for (auto at = told.find("{inf}"); at != std::string::npos; at = told.find("{inf}"))
      told.replace(at, 5, board.inf().string());
    EXPECT_EQ(error_window_text(pane.capture()),
              "Cannot write the bank record of OLIVER TRENT (record 1) to USERS.INF " + told +
                  " Press any key to return to the record")
        << pane.capture();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_gone("Press any key")) << pane.capture();
    // Still record 1, with what was typed.
    EXPECT_NE(pane.capture().find("Record Number: 1     of"), std::string::npos) << pane.capture();
    EXPECT_NE(pane.capture().find("Balance of Time   :   -77"), std::string::npos) << pane.capture();
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
    pane.keys({"e"});
    ASSERT_TRUE(pane.wait_ended()) << pane.capture();
    EXPECT_EQ(pane.status(), c.status);
    EXPECT_EQ(file_bytes(board.inf()), inf_before);
    EXPECT_EQ(file_bytes(board.cfg()), cfg_before);
  }
}

TEST(ValmgrFailures, AFailedSaveNamesTheFileTheStepAndTheReasonAndLeavesTheOldFile) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const std::string strace = testing::strace_program();
  struct Case {
    const char* why;
    std::function<void(SampleBoard&)> bend;
    std::string prefix;   // shell lines before valmgr
    std::string wrapper;  // what valmgr runs under
    bool needs_strace;
    std::string reason;  // the standard-error line, as the pane shows it
  };
  const std::vector<Case> cases = {
      {"a door directory the unprivileged sysop may not write in",
       [](SampleBoard& b) { open_board_to_nobody(b, false); }, "", as_nobody, false,
       "valmgr: ./VALTREN.CFG: creating the new file: Permission denied"},
      {"the disk fails to flush", [](SampleBoard&) {}, "",
       testing::strace_command(strace, {"-qq", "-o", "/dev/null", "-e", "inject=fsync:error=EIO"}),
       true,
       "valmgr: ./VALTREN.CFG: flushing the new contents to disk: Input/output error"},
      {"the disk is full", [](SampleBoard&) {}, "",
       testing::strace_command(strace,
                               {"-qq", "-o", "/dev/null", "-e", "inject=pwrite64:error=ENOSPC"}),
       true,
       "valmgr: ./VALTREN.CFG: writing the new contents: No space left on device"},
      {"VALTREN.CFG is a link to /dev/full",
       [](SampleBoard& b) {
         fs::remove(b.cfg());
         fs::create_symlink("/dev/full", b.cfg());
       },
       "", "", false, "valmgr: /dev/full: not a regular file, so it is not replaced"},
      {"files may grow to 1 KiB only", [](SampleBoard&) {}, "trap '' XFSZ; ulimit -f 1", "",
       false, "valmgr: ./VALTREN.CFG: writing the new contents: File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.needs_strace && strace.empty()) continue;
    if (c.wrapper == as_nobody && geteuid() != 0) continue;
    SampleBoard board;
    c.bend(board);
    // (A link to /dev/full is never read whole.)
    const bool regular = !fs::is_symlink(board.cfg());
    const auto cfg_before = regular ? file_bytes(board.cfg()) : std::vector<uint8_t>{};
    auto names_before = names_in(board.dir / "door");
    ManagerPane pane(board.dir.path());
    ASSERT_TRUE(pane.start(c.prefix, c.wrapper));
    ASSERT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
    pane.keys({"s"});
    ASSERT_TRUE(pane.wait_for("Page  1 of 17")) << pane.capture();
    pane.keys({"5", "Escape"});
    ASSERT_TRUE(pane.wait_gone("Security Limits")) << pane.capture();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_ended()) << pane.capture();
    EXPECT_EQ(pane.status(), 1);
    EXPECT_TRUE(pane.wait_for("Cannot Write VALTREN.CFG")) << pane.capture();
    EXPECT_TRUE(pane.wait_for(c.reason)) << pane.capture();
    if (regular) {
      EXPECT_EQ(file_bytes(board.cfg()), cfg_before);
    }
    EXPECT_EQ(fs::is_symlink(board.cfg()), !regular);
    names_before.insert("TEST.$$$");
    // The transaction log, where the sysop may write in the directory.
    if (c.wrapper != as_nobody) names_before.insert("VALTREN.LOG");
    auto names_after = names_in(board.dir / "door");
    names_after.insert("TEST.$$$");  // the unprivileged probe cannot make it
    EXPECT_EQ(names_after, names_before);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

// The save's own system calls, from the unnamed file's creation on: the
// calls of the reference run after it whose kind the run had not made
// before (so the n-th call of that kind is the same in every run).
std::vector<testing::SyscallPoint> save_points(const std::vector<testing::SyscallPoint>& trace) {
  auto start = std::find_if(trace.begin(), trace.end(), [](const testing::SyscallPoint& p) {
    return p.line.find("O_TMPFILE") != std::string::npos;
  });
  std::vector<testing::SyscallPoint> points;
  if (start == trace.end()) return points;
  for (auto p = start + 1; p != trace.end(); ++p)
    if (p->name != "exit_group" &&
        std::none_of(trace.begin(), start + 1, [&](const auto& q) { return q.name == p->name; }))
      points.push_back(*p);
  return points;
}

TEST(ValmgrKilled, AtEachCallOfTheSaveLeavesOldOrNewBytesAndNoLeftoverAfterTheNextStart) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const std::string strace = testing::strace_program();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  SampleBoard board;
  const auto old_bytes = file_bytes(board.cfg());
  auto door_names = names_in(board.dir / "door");
  door_names.insert("TEST.$$$");  // the sharing probe's, left by every start
  door_names.insert("VALTREN.LOG");  // the transaction log, opened at every start
  // One session: the level of row 0 becomes 50, then Exit saves.
  auto session = [&](const std::string& wrapper, bool edit) {
    ManagerPane pane(board.dir.path());
    EXPECT_TRUE(pane.start("", wrapper));
    EXPECT_TRUE(pane.wait_for(menu_exit)) << pane.capture();
    if (edit) {
      pane.keys({"s"});
      EXPECT_TRUE(pane.wait_for("Page  1 of 17")) << pane.capture();
      pane.keys({"5", "0", " ", "Escape"});
      EXPECT_TRUE(pane.wait_gone("Security Limits")) << pane.capture();
    }
    pane.keys({"Enter"});
    EXPECT_TRUE(pane.wait_ended()) << pane.capture();
    return pane.status();
  };

  const fs::path trace = board.dir / "save.trace";
  ASSERT_EQ(session(testing::strace_command(strace, {"-qq", "-o", trace.string()}), true),
            0);
  const auto new_bytes = file_bytes(board.cfg());
  ASSERT_NE(new_bytes, old_bytes);
  ASSERT_EQ(new_bytes[0], 50);
  const std::vector<testing::SyscallPoint> points = save_points(testing::read_trace(trace));
  ASSERT_GE(points.size(), 4u);  // at least: write, flush, name, rename

  int left_until_next_start = 0;
  for (const testing::SyscallPoint& point : points) {
    SCOPED_TRACE(point.line);
    testing::write_file(board.cfg(), old_bytes);
    EXPECT_EQ(session(testing::strace_command(strace, testing::kill_at(point)), true),
              128 + 9);
    const auto after = file_bytes(board.cfg());
    EXPECT_TRUE(after == old_bytes || after == new_bytes);
    auto names = names_in(board.dir / "door");
    if (names != door_names) ++left_until_next_start;
    // The next start removes what the killed save left; its own save
    // writes back what it loaded.
    EXPECT_EQ(session("", false), 0);
    names = names_in(board.dir / "door");
    EXPECT_EQ(names, door_names);
    EXPECT_EQ(file_bytes(board.cfg()), after);
  }
  std::cout << points.size() << " kill points in the save, " << left_until_next_start
            << " left a named temporary until the next start\n";
}

}  // namespace
}  // namespace valtren
