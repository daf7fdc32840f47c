// valmgr in tmux ended by a signal in the middle of an edit: the terminal
// comes back exactly as found, the status is 128 + the signal, and neither
// VALTREN.CFG nor USERS.INF is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "manager_pane.h"
#include "sample_board.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::SampleBoard;
using tmux_test::ManagerPane;
using tmux_test::TmuxSession;

// Each case builds its own sample board and its own pane, so a file written by one signal case
// cannot be mistaken for a file kept by the next.
TEST(ValmgrSignals, EndInOrderWithoutSavingAndGiveTheTerminalBack) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    int sig;
    const char* name;
    // Either "limits" or "users"; any other text takes the users branch of the if below.
    const char* where;  // the screen the edit is made in
  } cases[] = {{SIGTERM, "SIGTERM", "limits"}, {SIGINT, "SIGINT", "users"}, {SIGHUP, "SIGHUP", "limits"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + c.where);
    SampleBoard board;
    // These byte snapshots, taken before the manager starts, are what the last two expectations
    // compare the files against.
    const auto cfg_before = file_bytes(board.cfg());
    const auto inf_before = file_bytes(board.inf());
    ManagerPane pane(board.dir.path());
    ASSERT_TRUE(pane.start());
    ASSERT_TRUE(pane.wait_for("E)xit")) << pane.capture();
    if (std::string(c.where) == "limits") {
      pane.keys({"s"});
      ASSERT_TRUE(pane.wait_for("Page  1 of 17")) << pane.capture();
      pane.keys({"3", "0", "0", "Tab"});  // level 10 becomes 44 in memory
      // Waiting for 44 on screen proves the edit reached the manager's memory before the signal,
      // so the signal really lands in the middle of an unsaved edit.
      ASSERT_TRUE(pane.wait_for("║    44              15")) << pane.capture();
    } else {
      pane.keys({"u"});
      ASSERT_TRUE(pane.wait_for("Record Number: 1     of  25")) << pane.capture();
      // Four Tabs move to a field, five DC presses delete its characters, and "-77" is typed in
      // their place.
      pane.keys({"Tab", "Tab", "Tab", "Tab", "DC", "DC", "DC", "DC", "DC", "-", "7", "7", "Tab"});
      ASSERT_TRUE(pane.wait_for("-77")) << pane.capture();
    }
    // Sent while the typed change is held only in memory and nothing has been saved yet.
    pane.signal(c.sig);
    // For example, SIGTERM is 15 on Linux, so the expected status is 143.
    EXPECT_EQ(pane.wait_for_exit(), 128 + c.sig);
    // The marker appears in the pane only after valmgr has gone, so the capture read below holds
    // the program's final output.
    ASSERT_TRUE(pane.wait_for("SHELL PROMPT BACK")) << pane.capture();
    EXPECT_NE(pane.capture().find(std::string("valmgr: ended by ") + c.name + "; nothing was saved"),
              std::string::npos)
        << pane.capture();
    // The terminal settings recorded before and after the run must match on their first line,
    // meaning the manager put every mode it changed back.
    EXPECT_EQ(TmuxSession::first_line(pane.file("stty.after")),
              TmuxSession::first_line(pane.file("stty.before")));
    // Guards the equality above, which two empty files would otherwise pass.
    EXPECT_FALSE(TmuxSession::first_line(pane.file("stty.before")).empty());
    EXPECT_EQ(pane.capture().find("PCB-Valtren System Manager"), std::string::npos)
        << "the manager's screen is gone\n"
        << pane.capture();
    EXPECT_EQ(file_bytes(board.cfg()), cfg_before);
    EXPECT_EQ(file_bytes(board.inf()), inf_before);
  }
}

}  // namespace
}  // namespace valtren
