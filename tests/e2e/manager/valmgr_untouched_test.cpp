// The real valmgr in tmux changes nothing the sysop did not type in: limits
// and a host path too wide for their fields pass through the screens and
// reach VALTREN.CFG byte for byte as they were.
#include <gtest/gtest.h>

#include <cstring>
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
using tmux_test::ManagerPane;
using tmux_test::TmuxSession;

std::vector<uint8_t> bytes_of(const ConfigRecord& config) {
  const ConfigBytes bytes = store_config_record(config);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(ValmgrUntouched, WideLimitsPassedWithTabKeepTheirValues) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  ConfigRecord config = load_config_record(file_bytes(board.cfg()));
  // Row 0 of the sample (level 10) with every limit wider than its place.
  config.max_minutes_per_day[0] = -31073;
  config.max_minutes_to_store[0] = -10000;
  config.max_bytes_per_day[0] = INT32_MAX;
  config.max_bytes_to_store[0] = -123456789;
  testing::write_file(board.cfg(), bytes_of(config));

  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start());
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();
  pane.keys({"s"});
  ASSERT_TRUE(pane.wait_for("Page  1 of 17")) << pane.capture();
  ASSERT_TRUE(pane.wait_for("║    10           -3107           -1000    214748364   -12345678")) << pane.capture();

  // Forward through the row, back over it, forward again into row 1, then
  // back up to the last cell and Esc there: nothing typed anywhere.
  pane.keys({"Tab", "Tab", "Tab", "Tab", "Tab", "BTab", "BTab", "BTab", "BTab", "Down", "Down",
             "Down", "Down", "Up"});
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_gone("Security Limits")) << pane.capture();
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_ended()) << pane.capture();
  EXPECT_EQ(pane.status(), 0);
  EXPECT_EQ(file_bytes(board.cfg()), bytes_of(config));
}

TEST(ValmgrUntouched, ATypedCellTakesItsTextWhileTheWideCellsBesideItStay) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  ConfigRecord config = load_config_record(file_bytes(board.cfg()));
  config.max_minutes_per_day[0] = -31073;
  config.max_bytes_per_day[0] = INT32_MAX;
  config.max_bytes_to_store[0] = -123456789;
  testing::write_file(board.cfg(), bytes_of(config));

  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start());
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();
  pane.keys({"s"});
  ASSERT_TRUE(pane.wait_for("Page  1 of 17")) << pane.capture();
  // "214748364" shows; its first digit overwritten makes "514748364".
  pane.keys({"Tab", "Tab", "Tab", "5", "Tab", "Tab"});
  ASSERT_TRUE(pane.wait_for("514748364")) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_gone("Security Limits")) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_ended()) << pane.capture();

  config.max_bytes_per_day[0] = 514748364;
  EXPECT_EQ(file_bytes(board.cfg()), bytes_of(config));
}

TEST(ValmgrUntouched, AHostPathLongerThanTheFieldStaysWholeAndTheUsersScreenOpens) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SampleBoard board;
  // The same host directory under a name longer than the 32-place field.
  const fs::path long_host = board.dir / "the-host-directory-under-a-long-name";
  fs::create_directory_symlink(board.host(), long_host);
  const std::string dir_text = long_host.string() + "/";
  ASSERT_GT(dir_text.size(), 33u);
  ASSERT_LT(dir_text.size(), ConfigRecord::dir_size);
  ConfigRecord config = load_config_record(file_bytes(board.cfg()));
  config.pcboard_dir.fill('\0');
  std::memcpy(config.pcboard_dir.data(), dir_text.data(), dir_text.size());
  testing::write_file(board.cfg(), bytes_of(config));

  ManagerPane pane(board.dir.path());
  ASSERT_TRUE(pane.start());
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();
  pane.keys({"f"});
  ASSERT_TRUE(pane.wait_for("Name/Loc of PCBoard subdirectory : " + dir_text.substr(0, 33)))
      << pane.capture();
  // Every movement key comes back to the field; Esc leaves it.
  pane.keys({"Tab", "Down", "BTab", "Up", "Enter", "PgDn"});
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_gone("File Name(s) and Path(s)")) << pane.capture();

  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("Record Number: 1     of  25")) << pane.capture();
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_gone("PCB-Valtren Users Info")) << pane.capture();
  pane.keys({"e"});
  ASSERT_TRUE(pane.wait_ended()) << pane.capture();
  EXPECT_EQ(pane.status(), 0);
  EXPECT_EQ(file_bytes(board.cfg()), bytes_of(config));
}

}  // namespace
}  // namespace valtren
