// The demo's board in the sysop's manager: tools/demo.sh lays it out under a
// directory too long for the manager's path field, and the manager command
// it prints opens the users screen on the sample caller's bank record.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "manager_pane.h"
#include "records/bank_record.h"
#include "records/config_record.h"
#include "records/date_text.h"
#include "run_program.h"
#include "temp_dir.h"
#include "users_board.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using tmux_test::ManagerPane;
using tmux_test::ProgramPane;

// The line after `heading` in the demo's words, without its indent.
std::string line_after(const std::string& text, const std::string& heading) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.starts_with(heading) && std::getline(lines, line))
      return line.substr(line.find_first_not_of(' '));
  return {};
}

// What the users screen shows after `label` and its colon, trimmed.
std::string shown_after(const std::string& screen, const std::string& label) {
  const auto at = screen.find(label);
  if (at == std::string::npos) return "(" + label + " not shown)";
  const auto value = screen.find_first_not_of(' ', screen.find(':', at) + 1);
  return screen.substr(value, screen.find(' ', value) - value);
}

TEST(DemoManager, OpensTheUsersScreenOnTheSampleCallersBankRecord) {
  if (!ProgramPane::available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  const fs::path demo = dir / "a-demo-board-under-a-name-longer-than-the-path-field";
  ASSERT_GT((demo / "host").string().size() + 1, 32u);

  // Without a terminal the demo lays the boards out and prints its commands.
  testing::ProgramRun run;
  run.program = VALTREN_SOURCE_DIR "/tools/demo.sh";
  run.args = {VALTREN_BIN_DIR, demo.string()};
  const testing::ProgramResult laid_out = testing::run_program(run);
  ASSERT_EQ(laid_out.status, 0) << laid_out.output << laid_out.errors;
  EXPECT_EQ(laid_out.errors.find("too long"), std::string::npos) << laid_out.errors;
  const std::string command = line_after(laid_out.output, "The sysop's manager");
  ASSERT_NE(command.find("VALTREN_DRIVES=C=" + demo.string() + " "), std::string::npos)
      << laid_out.output;
  const auto inf_before = file_bytes(demo / "host" / "USERS.INF");

  ProgramPane pane("demo");
  ASSERT_TRUE(pane.start({.command = {"sh", "-c", command}}));
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();

  // The host directory fits the paths screen's field whole, so the sysop
  // sees (and would save) all of it.
  const std::string pcboard_dir =
      pcboard_dir_text(load_config_record(file_bytes(demo / "door" / "VALTREN.CFG")));
  const std::string field_label = "Name/Loc of PCBoard subdirectory : ";
  pane.keys({"f"});
  ASSERT_TRUE(pane.wait_for(field_label)) << pane.capture();
  const std::string paths_screen = pane.capture();
  const std::size_t field_at = paths_screen.find(field_label) + field_label.size();
  EXPECT_EQ(paths_screen.substr(field_at, paths_screen.find(' ', field_at) - field_at),
            pcboard_dir)
      << paths_screen;
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_gone("File Name(s) and Path(s)")) << pane.capture();

  pane.keys({"u"});
  ASSERT_TRUE(pane.wait_for("PCB-Valtren Users Info")) << pane.capture();
  pane.keys({"M-f"});
  ASSERT_TRUE(pane.wait_for("Name of User To Locate:")) << pane.capture();
  pane.type("DANA SCHAEFER");
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for("Record Number: 3     of  250")) << pane.capture();

  // Her record as USERS.INF holds it, field by field on the screen.
  const std::string screen = pane.capture();
  EXPECT_NE(screen.find("User Name: DANA SCHAEFER"), std::string::npos) << screen;
  const auto bank = std::span(inf_before).subspan(testing::door_bank_offset(inf_before, 2));
  struct Row {
    const char* label;
    int64_t value;
  };
  for (const Row& row : {Row{"Balance of Time", load(bank, bank_fields::time_balance)},
                         Row{"Time Stored Today", load(bank, bank_fields::time_stored_today)},
                         Row{"Time Used Today", load(bank, bank_fields::time_used_today)},
                         Row{"Balance of Bytes", load(bank, bank_fields::bytes_balance)},
                         Row{"Bytes Stored Today", load(bank, bank_fields::bytes_stored_today)},
                         Row{"Bytes Used Today", load(bank, bank_fields::bytes_used_today)}}) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(shown_after(screen, row.label), std::to_string(row.value)) << screen;
  }
  EXPECT_NE(load(bank, bank_fields::time_balance), 0) << "the sample caller has banked minutes";
  EXPECT_EQ(shown_after(screen, "Date Time Stored"),
            date_string(load(bank, bank_fields::date_time_stored)));
  EXPECT_EQ(shown_after(screen, "No Access to Door"), "N");

  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_for(ManagerPane::menu_exit)) << pane.capture();
  pane.keys({"e"});
  EXPECT_EQ(pane.wait_for_exit(), 0) << pane.capture();
  EXPECT_EQ(file_bytes(demo / "host" / "USERS.INF"), inf_before);
}

}  // namespace
}  // namespace valtren
