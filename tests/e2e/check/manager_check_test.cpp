// valmgr --check run for real on sample boards: the good board's users,
// application entry, limits rows and name index with status 0; each broken
// board with status 1 and the one problem it has; nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check_board.h"
#include "records/ascii_case.h"
#include "records/config_record.h"
#include "records/users_inf_layout.h"

namespace valtren {
namespace {

using namespace testing;

// valmgr --check with the drive map the sample's host path needs.
std::vector<std::string> with_check(const CheckBoard& board) {
  // Builds --check followed by the sample's drive map. The sample's config names its host
  // directory on drive C, and C is mapped to the board's top directory.
  std::vector<std::string> args = {"--check"};
  for (const std::string& arg : board.drive_option()) args.push_back(arg);
  return args;
}

// VALTREN_DRIVES is always removed here, so only the --drive given by with_check maps drives.
ProgramResult run_manager_check(const CheckBoard& board) {
  ProgramRun run;
  run.program = valmgr_program;
  run.args = with_check(board);
  run.cwd = board.door;
  run.unset_env = {"VALTREN_DRIVES"};
  return run_program(run);
}

ConfigRecord config_of(const CheckBoard& board) {
  return load_config_record(file_bytes(board.door / "VALTREN.CFG"));
}

// The whole config record is stored back, so a change to any field rewrites the file in full.
void put_config(const CheckBoard& board, const ConfigRecord& config) {
  const ConfigBytes bytes = store_config_record(config);
  write_file(board.door / "VALTREN.CFG", std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Line `number` of the board's PCBOARD.DAT, as the host wrote it.
std::string dat_line(const CheckBoard& board, int number) {
  const auto bytes = file_bytes(board.host / "PCBOARD.DAT");
  const std::string dat(bytes.begin(), bytes.end());
  std::size_t start = 0;
  for (int line = 1; line < number; ++line) start = dat.find("\r\n", start) + 2;
  return dat.substr(start, dat.find("\r\n", start) - start);
}

TEST(ManagerCheck, TheSampleBoardWouldWorkAndItsUsersEntryAndRowsAreShown) {
  CheckBoard board;
  const auto before = board_state(board.dir.path());
  const ProgramResult result = run_manager_check(board);
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(problem_lines(result.output), std::vector<std::string>{});
  EXPECT_NE(result.output.find("\nNo problems found: the manager would work.\n"),
            std::string::npos)
      << result.output;

  // The figures, read from the board's files here.
  const uint64_t user_file_length = fs::file_size(board.host / "USERS");
  // USERS is divided into 400-byte records, so the user count is the length over 400; e.g. 1200
  // bytes gives 3 users.
  EXPECT_EQ(found_value(result.output, "Users"),
            std::to_string(user_file_length / 400) + " (" + (board.host / "USERS").string() +
                ", " + std::to_string(user_file_length) + " bytes)");
  const auto inf = file_bytes(board.host / "USERS.INF");
  const uint16_t apps = load(inf, users_inf_header::app_count);
  // The entries are searched for PCB-VALTREN regardless of case. The expectation runs only for a
  // matching entry, and the report numbers entries from 1.
  for (uint16_t i = 0; i < apps; ++i) {
    const auto entry = std::span(inf).subspan(tpa_entry_offset(i), tpa_entry::size);
    if (!same_ignoring_case(load(entry, tpa_entry::app_name), "PCB-VALTREN")) continue;
    EXPECT_EQ(found_value(result.output, "PCB-VALTREN"),
              "entry " + std::to_string(i + 1) + " of " + std::to_string(apps) + " (at byte " +
                  std::to_string(tpa_entry_offset(i)) + "), its 55 bytes at byte " +
                  std::to_string(load(entry, tpa_entry::app_offset)) + " of each user record");
  }
  EXPECT_EQ(found_value(result.output, "Line 29"), dat_line(board, 29) + " -- the host's user file");
  const ConfigRecord config = config_of(board);
  int rows = 0;
  // Rows whose level is 0 are unused and are neither shown nor counted. At least one row must be
  // in use.
  for (int row = 0; row < ConfigRecord::rows; ++row) {
    if (config.security_levels[row] == 0) continue;
    ++rows;
    EXPECT_EQ(found_value(result.output, "Row " + std::to_string(row + 1)),
              "level " + std::to_string(config.security_levels[row]) + ": " +
                  std::to_string(config.max_minutes_per_day[row]) + " minutes a day, " +
                  std::to_string(config.max_minutes_to_store[row]) + " to store; " +
                  std::to_string(config.max_bytes_per_day[row]) + " bytes a day, " +
                  std::to_string(config.max_bytes_to_store[row]) + " to store");
  }
  EXPECT_GT(rows, 0);
  EXPECT_EQ(found_value(result.output, "Name index"),
            std::to_string(user_file_length / 400) + " names in 26 files PCBNDX.? at " +
                dat_line(board, 28));
  EXPECT_EQ(board_state(board.dir.path()), before) << "the check changed a file";
}

// Unlike the valtren cases, every board starts from the default sample and is broken only by
// `bend` or by ownership.
struct Broken {
  const char* name;
  std::function<void(CheckBoard&)> bend;
  std::string problem;  // part of the one problem line
  bool as_nobody = false;
};

// USERS.INF with the bank's directory entry renamed: the application is
// not installed.
void rename_door_entry(CheckBoard& board) {
  // Every matching entry is renamed in place through the span over `inf`, and then the file is
  // written back whole.
  auto inf = file_bytes(board.host / "USERS.INF");
  const uint16_t apps = load(inf, users_inf_header::app_count);
  for (uint16_t i = 0; i < apps; ++i) {
    const auto entry = std::span(inf).subspan(tpa_entry_offset(i), tpa_entry::size);
    if (same_ignoring_case(load(entry, tpa_entry::app_name), "PCB-VALTREN"))
      store(entry, tpa_entry::app_name, "PCB-OTHER");
  }
  write_file(board.host / "USERS.INF", inf);
}

void point_host_dir_at(CheckBoard& board, const std::string& dir) {
  ConfigRecord config = config_of(board);
  // The field is zeroed first so that no bytes of the longer old path remain after the new one.
  config.pcboard_dir.fill(0);
  std::memcpy(config.pcboard_dir.data(), dir.data(), dir.size());
  put_config(board, config);
}

// PCBOARD.DAT's line `number` (from 1) replaced by `text`.
void put_dat_line(CheckBoard& board, int number, const std::string& text) {
  const auto bytes = file_bytes(board.host / "PCBOARD.DAT");
  std::string dat(bytes.begin(), bytes.end()), out;
  std::size_t start = 0;
  for (int line = 1; start < dat.size(); ++line) {
    std::size_t end = dat.find("\r\n", start);
    out += (line == number ? text : dat.substr(start, end - start)) + "\r\n";
    start = end + 2;
  }
  write_file(board.host / "PCBOARD.DAT", out);
}

const std::vector<Broken> broken_boards = {
    {"NoBankApplication", rename_door_entry,
     "PCB-VALTREN not found in USERS.INF file; Please install using PCBSM"},
    {"HostDirectoryWithoutPcboardDat",
     [](CheckBoard& b) { point_host_dir_at(b, (b.dir / "nowhere").string() + "/"); },
     "/nowhere/PCBOARD.DAT: reading: No such file or directory; the users screen stops with "
     "\"Cannot open "},
    {"IndexDirectoryWithoutItsSeparator",
     [](CheckBoard& b) { put_dat_line(b, 28, b.host.string()); },
     "no name index file PCBNDX.A to PCBNDX.Z at " /* the host directory, without "/" */},
    {"LevelInTwoRows",
     [](CheckBoard& b) {
       ConfigRecord config = config_of(b);
       // Row 10 (index 9) is given row 2's level (index 1). The expected problem says the door
       // uses only the first row, row 2.
       config.security_levels[9] = config.security_levels[1];
       put_config(b, config);
     },
     "is in rows 2 and 10 of VALTREN.CFG; the door uses row 2 only"},
    {"UnwritableUsersInf", nullptr,
     "/host/USERS.INF can be read but not written: Permission denied (owner root:root, mode "
     "0644, checked as nobody:nogroup)",
     true},
};

// A case is named by its name alone in the test's output.
void PrintTo(const Broken& broken, std::ostream* out) { *out << broken.name; }

class BrokenManagerBoard : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenManagerBoard, HasItsOneProblemWithStatus1AndIsLeftAsItWas) {
  const Broken& broken = GetParam();
  if (broken.as_nobody)
    if (auto why = no_run_as_nobody()) GTEST_SKIP() << *why;
  CheckBoard board;
  if (broken.bend) broken.bend(board);
  ProgramResult result;
  std::map<std::string, FileState> before;
  if (broken.as_nobody) {
    give_board_to(board, *find_nobody());
    // USERS.INF goes back to root at 0644, so nobody can read it but not write it.
    hand_to(board.host / "USERS.INF", 0, 0, 0644);
    // The snapshot comes after the chown and chmod calls, which move ctime.
    before = board_state(board.dir.path());
    result = run_as_nobody(valmgr_program, with_check(board), board.door);
  } else {
    before = board_state(board.dir.path());
    result = run_manager_check(board);
  }
  EXPECT_EQ(result.status, 1) << result.output << result.errors;
  const auto problems = problem_lines(result.output);
  ASSERT_EQ(problems.size(), 1u) << result.output;
  EXPECT_NE(problems[0].find(broken.problem), std::string::npos) << problems[0];
  // This check prints no summary line to test, so only the remedy marker is required.
  EXPECT_NE(problems[0].find(" -- fix: "), std::string::npos) << problems[0];
  EXPECT_EQ(board_state(board.dir.path()), before) << "the check changed a file";
}

INSTANTIATE_TEST_SUITE_P(Boards, BrokenManagerBoard, ::testing::ValuesIn(broken_boards),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With the whole board nobody's, the check passes. This shows that the UnwritableUsersInf failure
// comes from that one file.
TEST(ManagerCheck, TheSampleBoardWouldWorkForNobodyWhenNobodyOwnsIt) {
  if (auto why = no_run_as_nobody()) GTEST_SKIP() << *why;
  CheckBoard board;
  give_board_to(board, *find_nobody());
  const auto before = board_state(board.dir.path());
  const ProgramResult result = run_as_nobody(valmgr_program, with_check(board), board.door);
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(problem_lines(result.output), std::vector<std::string>{});
  EXPECT_EQ(board_state(board.dir.path()), before) << "the check changed a file";
}

TEST(ManagerCheck, TheCommandLineTakesNoArgument) {
  CheckBoard board;
  ProgramRun run;
  run.program = valmgr_program;
  run.args = {"--check", "extra"};
  run.cwd = board.door;
  const ProgramResult result = run_program(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "");
  // rfind at position 0 tests only the start of stderr, so text after the first line does not fail
  // the test.
  EXPECT_EQ(result.errors.rfind("valmgr: unexpected argument extra\n", 0), 0u) << result.errors;
}

}  // namespace
}  // namespace valtren
