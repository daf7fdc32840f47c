// valmgr itself in a tmux pane on a sample board: the users screen edits a
// bank record through the real terminal, and a board without PCBOARD.DAT
// shows its message and goes back to the menu, which still saves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "manager_pane.h"
#include "sample_board.h"
#include "temp_dir.h"
#include "tmux_session.h"
#include "users_board.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::SampleBoard;
using testing::TempDir;
using tmux_test::ManagerPane;
using tmux_test::TmuxSession;

bool have_tmux() { return TmuxSession::available(); }

TEST(ValmgrUsersInTmux, EditsABalanceAndWritesItOnPgDn) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  auto before = file_bytes(board.inf());
  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start());
  ASSERT_TRUE(pane.wait_for("PCB-Valtren System Manager"));
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("PCB-Valtren Users Info"));
  ASSERT_TRUE(pane.wait_for("Record Number: 1     of  25"));
  pane.keys({"Tab", "Tab", "Tab", "Tab", "DC", "DC", "DC", "DC", "DC", "-", "7", "7", "NPage"});
  ASSERT_TRUE(pane.wait_for("Record Number: 2     of  25"));
  // An edit on record 2 that Esc throws away.
  pane.keys({"DC", "DC", "DC", "DC", "DC", "5", "Escape"});
  ASSERT_TRUE(pane.wait_for(")xit"));
  pane.keys({"e"});
  ASSERT_TRUE(pane.wait_for("EXIT=0"));

  auto expected = before;
  store(std::span(expected).subspan(testing::door_bank_offset(expected, 0)),
        bank_fields::time_balance, -77);
  EXPECT_EQ(file_bytes(board.inf()), expected);
}

// Every move key as the terminal sends it, each checked by the record it
// shows; the moves pass the records through unchanged.
TEST(ValmgrUsersInTmux, MoveKeysFromTheRealTerminal) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  auto before = file_bytes(board.inf());
  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start());
  ASSERT_TRUE(pane.wait_for("PCB-Valtren System Manager"));
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Record Number: 1     of  25"));
  struct Step {
    std::vector<std::string> keys;
    const char* shown;
  };
  for (const Step& step : std::vector<Step>{
           {{"C-NPage"}, "Record Number: 21    of"},
           {{"NPage"}, "Record Number: 22    of"},
           {{"M-t"}, "Record Number: 1     of"},
           {{"M-b"}, "Record Number: 25    of"},
           {{"C-PPage"}, "Record Number: 5     of"},
           {{"PPage"}, "Record Number: 4     of"},
           {{"M-f"}, "Name of User To Locate:"},
           {{"d", "a", "n", "a", "Space", "s", "c", "h", "a", "e", "f", "e", "r", "Enter"},
            "Record Number: 3     of"},
       }) {
    SCOPED_TRACE(step.shown);
    pane.keys(step.keys);
    ASSERT_TRUE(pane.wait_for(step.shown)) << pane.capture();
  }
  EXPECT_NE(pane.capture().find("DANA SCHAEFER"), std::string::npos) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_for(")xit"));
  pane.keys({"e"});
  ASSERT_TRUE(pane.wait_for("EXIT=0"));
  EXPECT_EQ(file_bytes(board.inf()), before);
}

TEST(ValmgrUsersInTmux, MissingPcboardDatShowsItsMessageAndTheMenuGoesOn) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  fs::remove(board.dir / "host" / "PCBOARD.DAT");
  fs::path cfg = board.dir / "door" / "VALTREN.CFG";
  auto cfg_before = file_bytes(cfg);
  struct stat st_before {};
  ASSERT_EQ(stat(cfg.c_str(), &st_before), 0);

  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start());
  ASSERT_TRUE(pane.wait_for("PCB-Valtren System Manager"));
  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Press any key to return to the menu"));
  EXPECT_NE(pane.capture().find("Cannot open C:\\HOST\\PCBOARD.DAT file"),
            std::string::npos)
      << pane.capture();
  // The window goes back to the menu, so it does not say the program ends.
  EXPECT_EQ(pane.capture().find("Terminating Program"), std::string::npos) << pane.capture();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for(")xit"));
  pane.keys({"e"});
  ASSERT_TRUE(pane.wait_for("EXIT=0"));

  // The configuration was saved on Exit (a new file in its place) with
  // everything it held.
  struct stat st_after {};
  ASSERT_EQ(stat(cfg.c_str(), &st_after), 0);
  EXPECT_NE(st_after.st_ino, st_before.st_ino);
  EXPECT_EQ(file_bytes(cfg), cfg_before);
}

}  // namespace
}  // namespace valtren
