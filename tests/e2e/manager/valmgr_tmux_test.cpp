// The real valmgr in tmux on a sample board: real keys through the
// terminal, the screen as captured from the pane, VALTREN.CFG afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "manager_pane.h"
#include "records/config_record.h"
#include "sample_board.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::SampleBoard;
using testing::TempDir;
using tmux_test::ManagerPane;
using tmux_test::TmuxSession;

// Shared by both tests so that each one skips, rather than fails, on a machine without tmux.
bool tmux_present() { return TmuxSession::available(); }

TEST(ValmgrInTmux, EditsALevelPagesAndSavesOnExit) {
  if (!tmux_present()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  const std::vector<uint8_t> before = file_bytes(board.cfg());
  // A full-size record makes the byte-for-byte comparison at the end cover the whole file.
  ASSERT_EQ(before.size(), ConfigRecord::size);
  ASSERT_EQ(load(before, config_fields.security_levels[0]), 10);  // the sample's first level

  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start());
  ASSERT_TRUE(pane.wait_for("╣ PCB-Valtren System Manager ╠")) << pane.capture();
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();

  pane.keys({"s"});
  ASSERT_TRUE(pane.wait_for("Page  1 of 17")) << pane.capture();
  EXPECT_NE(pane.capture().find("╔═╣ Security Limits ╠"), std::string::npos);
  // The first row shows level 10 followed by its four limits in the sample's values.
  EXPECT_NE(pane.capture().find("║    10              15              30       262144      524288"),
            std::string::npos)
      << pane.capture();

  // The typed 300 is kept as 44, which is what the row shows and what the saved file must hold.
  pane.keys({"3", "0", "0", "Tab"});
  ASSERT_TRUE(pane.wait_for("║    44              15")) << pane.capture();
  pane.keys({"PgDn"});
  ASSERT_TRUE(pane.wait_for("Page  2 of 17")) << pane.capture();
  // From page 2, one PgUp goes to page 1 and the next wraps around to page 17; the PgDn after that
  // wraps back to page 1.
  pane.keys({"PgUp", "PgUp"});
  ASSERT_TRUE(pane.wait_for("Page 17 of 17")) << pane.capture();
  pane.keys({"PgDn"});
  ASSERT_TRUE(pane.wait_for("Page  1 of 17")) << pane.capture();

  // The first Escape leaves the limits screen, and the second Escape at the menu exits and saves.
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_gone("Security Limits")) << pane.capture();
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_ended()) << pane.capture();
  EXPECT_EQ(pane.status(), 0);

  // The expected file equals the original with only the first level changed to 44, so any other
  // byte that changed fails the test.
  std::vector<uint8_t> expected = before;
  store(expected, config_fields.security_levels[0], 44);
  EXPECT_EQ(file_bytes(board.cfg()), expected);
}

TEST(ValmgrInTmux, PathsScreenUpperCasesAndUsersScreenStillFindsTheHost) {
  if (!tmux_present()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  // The host directory as a Linux path in small letters, in place of the
  // sample's C:\HOST\.
  const std::string linux_host = fs::absolute(board.dir / "host").string() + "/";
  // Kept short enough to fit the paths screen's field, even with the backslash that is added
  // later.
  ASSERT_LT(linux_host.size(), 33u);
  ConfigRecord config = load_config_record(file_bytes(board.cfg()));
  // Zero-filling first leaves none of the sample's longer text after the new path.
  config.pcboard_dir.fill('\0');
  std::copy(linux_host.begin(), linux_host.end(), config.pcboard_dir.begin());
  const ConfigBytes bytes = store_config_record(config);
  testing::write_file(board.cfg(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start());
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();

  pane.keys({"f"});
  // Opening the paths screen and leaving it with Escape is enough to upper-case the stored path,
  // as the check at the end shows.
  ASSERT_TRUE(pane.wait_for("Name/Loc of PCBoard subdirectory : ")) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_gone("File Name(s) and Path(s)")) << pane.capture();

  // The upper-cased Linux path with its added backslash still resolves.
  pane.keys({"u"});
  // A count of 25 records shows that the upper-cased path, with its trailing backslash, still
  // leads to the host's USERS files.
  ASSERT_TRUE(pane.wait_for("PCB-Valtren Users Info")) << pane.capture();
  ASSERT_TRUE(pane.wait_for("of  25")) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_gone("PCB-Valtren Users Info")) << pane.capture();
  pane.keys({"e"});
  ASSERT_TRUE(pane.wait_ended()) << pane.capture();
  EXPECT_EQ(pane.status(), 0);

  // The expected text is the path in capitals plus one backslash; for example, "/tmp/x/host/"
  // becomes "/TMP/X/HOST/\".
  std::string host = linux_host;
  for (char& c : host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(pcboard_dir_text(load_config_record(file_bytes(board.cfg()))), host + "\\");
}

}  // namespace
}  // namespace valtren
