// valtren --check run for real on sample boards: the good board's figures as
// the host's files hold them and status 0; each broken board with status 1
// and the one problem it has; never a byte or a time of any file changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "check_board.h"
#include "records/bank_record.h"
#include "records/config_record.h"
#include "records/pcboard_sys.h"
#include "records/users_sys.h"

namespace valtren {
namespace {

using namespace testing;

// Runs valtren from the board's door directory. VALTREN_DRIVES is removed only when no `env` pairs
// are given, so a drive map inherited from the test's own environment cannot reach the check. When
// pairs are given, the caller supplies the map itself, as the drive-map test does through the
// environment.
ProgramResult run_check(const CheckBoard& board, const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) {
  ProgramRun run;
  run.program = valtren_program;
  run.args = args;
  run.cwd = board.door;
  run.env = env;
  if (env.empty()) run.unset_env = {"VALTREN_DRIVES"};
  return run_program(run);
}

// The figures the report must show, read from the board's files here.
struct BoardFigures {
  // Each field holds the exact text that follows its label in the report, so a test can compare it
  // whole against found_value.
  std::string user;
  std::string minutes_left;
  std::string allowance;
  std::string bank;
  std::string limits;
};

// Rebuilds every figure from the board's files with the records library, independently of valtren.
// The first user record in USERS.SYS supplies the security level, and that level picks the
// VALTREN.CFG row. The bank record is read at the offset users_sys_bank_offset gives.
BoardFigures figures_of(const CheckBoard& board) {
  const auto pcboard = file_bytes(board.host / "PCBOARD.SYS");
  const auto users = file_bytes(board.host / "USERS.SYS");
  // Only the first user record, which sits directly after the header, is read; its level is the
  // one the check reports.
  const std::span<const uint8_t> record =
      std::span(users).subspan(users_sys_header::size, users_sys_record::size);
  const int level = load(record, users_sys_record::security_level);
  const uint64_t at = users_sys_bank_offset(users);
  const BankRecord bank = load_bank_record(
      std::span<const uint8_t, BankRecord::size>(users.data() + at, BankRecord::size));
  const ConfigRecord config = load_config_record(file_bytes(board.door / "VALTREN.CFG"));
  const int row = find_config_row(config, level);
  const int16_t allowance = load(pcboard, pcboard_sys::daily_allowance);
  BoardFigures f;
  f.user = load(record, users_sys_record::name) + ", security level " + std::to_string(level);
  f.minutes_left = std::to_string(load(pcboard, pcboard_sys::minutes_left));
  // The allowance is stored in K and also shown in bytes, e.g. 100 gives "100 K (102400 bytes)".
  f.allowance = std::to_string(allowance) + " K (" + std::to_string(allowance * 1024) + " bytes)";
  f.bank = std::to_string(bank.time_balance) + " minutes, " + std::to_string(bank.bytes_balance) +
           " bytes (record at byte " + std::to_string(at) + ")";
  f.limits = "row " + std::to_string(row + 1) + " (page 1) for level " + std::to_string(level) +
             ": " + std::to_string(config.max_minutes_per_day[row]) + " minutes a day, " +
             std::to_string(config.max_minutes_to_store[row]) + " to store; " +
             std::to_string(config.max_bytes_per_day[row]) + " bytes a day, " +
             std::to_string(config.max_bytes_to_store[row]) + " to store";
  return f;
}

TEST(DoorCheck, TheSampleBoardWouldWorkAndItsFiguresAreShown) {
  CheckBoard board;
  // The snapshot is taken before the run. A write that puts back identical bytes would still move
  // mtime and ctime and be caught.
  const auto before = board_state(board.dir.path());
  const ProgramResult result = run_check(board, {"--check", board.host.string()});
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(problem_lines(result.output), std::vector<std::string>{});
  EXPECT_NE(result.output.find("\nNo problems found: a call would work.\n"), std::string::npos)
      << result.output;
  const BoardFigures f = figures_of(board);
  EXPECT_EQ(found_value(result.output, "User"), f.user) << result.output;
  EXPECT_EQ(found_value(result.output, "Minutes left"), f.minutes_left);
  EXPECT_EQ(found_value(result.output, "Daily allowance"), f.allowance);
  EXPECT_EQ(found_value(result.output, "Bank balance"), f.bank);
  EXPECT_EQ(found_value(result.output, "Limits row"), f.limits);
  // 128 bytes is the size the check accepts; the broken case PcboardSysOf127Bytes is refused for
  // being one byte short.
  EXPECT_EQ(found_value(result.output, "PCBOARD.SYS"),
            (board.host / "PCBOARD.SYS").string() + ", 128 bytes, can be read and written");
  // 53 is the line count the check expects, matching the "not 53" in the ValtextOf40Lines case.
  EXPECT_EQ(found_value(result.output, "Prompt text"), (board.door / "VALTEXT").string() + ", 53 lines");
  EXPECT_EQ(found_value(result.output, "Display files"), "WELCOMEG, LOCKOUTG, LVLMISG, EVENTG");
  EXPECT_EQ(board_state(board.dir.path()), before) << "the check changed a file";
}

// Drive X is mapped onto the board's top directory, so X:\HOST is the board's host directory. The
// report shows the path as given, with a trailing backslash, and then its resolved form.
TEST(DoorCheck, AHostDirectoryOnADosDriveIsFoundThroughTheDriveMap) {
  CheckBoard board;
  const std::string drive = "X=" + board.dir.path().string();
  const ProgramResult mapped_by_option =
      run_check(board, {"--check", "x:\\HOST", "--drive", drive});
  EXPECT_EQ(mapped_by_option.status, 0) << mapped_by_option.output;
  EXPECT_EQ(found_value(mapped_by_option.output, "Host directory"),
            "x:\\HOST\\ (" + board.host.string() + ")");
  // The same map is given through VALTREN_DRIVES instead of --drive. Passing a pair keeps
  // run_check from unsetting the variable.
  const ProgramResult mapped_by_environment =
      run_check(board, {"--check", "X:\\host"}, {{"VALTREN_DRIVES", drive}});
  EXPECT_EQ(mapped_by_environment.status, 0) << mapped_by_environment.output;

  // No env pairs are given, so VALTREN_DRIVES is unset and Q has no mapping from any source.
  const ProgramResult unmapped = run_check(board, {"--check", "Q:\\HOST"});
  EXPECT_EQ(unmapped.status, 1);
  const auto problems = problem_lines(unmapped.output);
  ASSERT_EQ(problems.size(), 1u) << unmapped.output;
  EXPECT_NE(problems[0].find("drive Q: is not mapped (use --drive Q=DIR)"), std::string::npos)
      << problems[0];
}

// One broken board: how it is made and the one problem the check must find.
struct Broken {
  const char* name;
  std::vector<std::string> sample_options;
  // Runs after valtren-sample has laid out the board. It is null where the sample options, or the
  // ownership change for a nobody case, break the board by themselves.
  std::function<void(CheckBoard&)> bend;
  std::string problem;  // part of the one problem line
  // True when the check runs as nobody through setpriv. Such a case is skipped where
  // no_run_as_nobody gives a reason.
  bool as_nobody = false;
};

// Overwrites the security level of the first user record in place. The span views the vector, so
// store changes `users`, and the whole file is then written back.
void put_level(CheckBoard& board, int16_t level) {
  auto users = file_bytes(board.host / "USERS.SYS");
  store(std::span(users).subspan(users_sys_header::size, users_sys_record::size),
        users_sys_record::security_level, level);
  write_file(board.host / "USERS.SYS", users);
}

// Keeps the first `count` lines, each with its newline; e.g. 40 of 53 lines leaves 40. The break
// is tested before a byte is copied, so nothing of line count + 1 is kept. A file with fewer lines
// is kept whole.
void keep_valtext_lines(CheckBoard& board, int count) {
  const auto text = file_bytes(board.door / "VALTEXT");
  std::string kept;
  int lines = 0;
  for (uint8_t c : text) {
    if (lines == count) break;
    kept += char(c);
    if (c == '\n') ++lines;
  }
  write_file(board.door / "VALTEXT", kept);
}

// Truncates the file to `size` bytes, e.g. 128 to 127. A larger size would pad the file with zero
// bytes.
void cut_file(const fs::path& path, std::size_t size) {
  auto bytes = file_bytes(path);
  bytes.resize(size);
  write_file(path, bytes);
}

// Each problem is matched as a substring of the one problem line. Paths start at "/host" or
// "/door", so the temporary directory's name need not be known.
const std::vector<Broken> broken_boards = {
    {"MissingPcboardSys", {}, [](CheckBoard& b) { fs::remove(b.host / "PCBOARD.SYS"); },
     "/host/PCBOARD.SYS: No such file or directory; a call ends at once with status 1"},
    {"PcboardSysOf127Bytes", {}, [](CheckBoard& b) { cut_file(b.host / "PCBOARD.SYS", 127); },
     "PCBOARD.SYS is 127 bytes, not 128"},
    {"NoBankRecord", {"--no-bank-record"}, nullptr,
     "ends before the bank record at byte 308; the caller is told \"Notify Sysop That TPA is not "
     "installed\""},
    {"ValtextOf40Lines", {}, [](CheckBoard& b) { keep_valtext_lines(b, 40); },
     "/door/VALTEXT has 40 lines, not 53"},
    {"LevelWithoutLimitsRow", {}, [](CheckBoard& b) { put_level(b, 15); },
     "security level 15 has no row in VALTREN.CFG; the caller is shown LVLMIS"},
    {"MissingValtrenCfg", {}, [](CheckBoard& b) { fs::remove(b.door / "VALTREN.CFG"); },
     "/door/VALTREN.CFG: No such file or directory"},
    {"OldValtrenCfg", {"--old-config"}, nullptr, "older 15-level layout"},
    {"MissingColourAndPlainWelcome", {},
     [](CheckBoard& b) {
       // Both the colour and the plain welcome file are removed; the expected problem names
       // WELCOME.
       fs::remove(b.door / "WELCOMEG");
       fs::remove(b.door / "WELCOME");
     },
     "\"Notify Sysop [WELCOME] File is Missing?\""},
    {"UnwritablePcboardSys", {}, nullptr,
     "/host/PCBOARD.SYS can be read but not written: Permission denied (owner root:root, mode "
     "0644, checked as nobody:nogroup)",
     true},
    {"UnreadableUsersSys", {}, nullptr,
     "/host/USERS.SYS cannot be read: Permission denied (owner root:root, mode 0600, checked as "
     "nobody:nogroup)",
     true},
};

// A case is named by its name alone in the test's output.
void PrintTo(const Broken& broken, std::ostream* out) { *out << broken.name; }

class BrokenDoorBoard : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenDoorBoard, HasItsOneProblemWithStatus1AndIsLeftAsItWas) {
  const Broken& broken = GetParam();
  // The skip comes before the board is made, so a skipped case leaves nothing to hand over.
  if (broken.as_nobody)
    if (auto why = no_run_as_nobody()) GTEST_SKIP() << *why;
  CheckBoard board(broken.sample_options);
  if (broken.bend) broken.bend(board);
  ProgramResult result;
  std::map<std::string, FileState> before;
  if (broken.as_nobody) {
    // A board set up for nobody but for the one file left to root.
    give_board_to(board, *find_nobody());
    // The name decides which file goes back to root. PCBOARD.SYS at 0644 can be read by nobody but
    // not written. USERS.SYS at 0600 cannot be read at all.
    if (std::string(broken.name) == "UnwritablePcboardSys")
      hand_to(board.host / "PCBOARD.SYS", 0, 0, 0644);
    else
      hand_to(board.host / "USERS.SYS", 0, 0, 0600);
    // The snapshot follows chown and chmod, because those change ctime. Taken earlier, it would
    // report a change the check never made.
    before = board_state(board.dir.path());
    result = run_as_nobody(valtren_program, {"--check", board.host.string()}, board.door);
  } else {
    before = board_state(board.dir.path());
    result = run_check(board, {"--check", board.host.string()});
  }
  EXPECT_EQ(result.status, 1) << result.output << result.errors;
  const auto problems = problem_lines(result.output);
  ASSERT_EQ(problems.size(), 1u) << result.output;
  EXPECT_NE(problems[0].find(broken.problem), std::string::npos) << problems[0];
  // Every problem line must also carry a suggested remedy after " -- fix: ".
  EXPECT_NE(problems[0].find(" -- fix: "), std::string::npos) << problems[0];
  // The summary line counts the problems; exactly one is expected.
  EXPECT_NE(result.output.find("\n1 problem found.\n"), std::string::npos) << result.output;
  EXPECT_EQ(board_state(board.dir.path()), before) << "the check changed a file";
}

// Each case's name becomes the test's suffix. gtest requires these names to be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boards, BrokenDoorBoard, ::testing::ValuesIn(broken_boards),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The same hand-over as the nobody cases, but with no file left to root. This shows that their
// failures come from that one file, not from running as nobody.
TEST(DoorCheck, TheSampleBoardWouldWorkForNobodyWhenNobodyOwnsIt) {
  if (auto why = no_run_as_nobody()) GTEST_SKIP() << *why;
  CheckBoard board;
  give_board_to(board, *find_nobody());
  const auto before = board_state(board.dir.path());
  const ProgramResult result =
      run_as_nobody(valtren_program, {"--check", board.host.string()}, board.door);
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(problem_lines(result.output), std::vector<std::string>{});
  EXPECT_EQ(board_state(board.dir.path()), before) << "the check changed a file";
}

TEST(DoorCheck, TheCommandLineTakesOneHostDirectoryAndOnlyTheDriveMap) {
  CheckBoard board;
  struct Refused {
    std::vector<std::string> args;
    std::string told;
  };
  // Each refusal must end with status 2 before anything is read. In the third case, words before
  // --check still count as stray, and the message names "H".
  const std::vector<Refused> refusals = {
      {{"--check"}, "--check needs a host directory"},
      {{"--check", "H", "YES"}, "--check takes one host directory, not also \"YES\""},
      {{"H", "YES", "--check", "H"}, "--check takes one host directory, not also \"H\""},
      {{"--check", "H", "--stdio"}, "--check goes with --drive only, not with --stdio"},
      {{"--console", "none", "--check", "H"}, "--check goes with --drive only, not with --console"},
      {{"--check", "H", "--check", "H"}, "give --check once"},
  };
  for (const Refused& r : refusals) {
    SCOPED_TRACE(r.told);
    const auto before = board_state(board.dir.path());
    const ProgramResult result = run_check(board, r.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "valtren: " + r.told + "\n");
    // A refused command line also leaves every file's bytes and times as they were.
    EXPECT_EQ(board_state(board.dir.path()), before);
  }
}

// The help of each program must list a --check option.
TEST(CheckUsage, BothProgramsNameTheirCheckInTheirHelp) {
  for (const std::string& program : {valtren_program, valmgr_program}) {
    SCOPED_TRACE(program);
    ProgramRun run;
    run.program = program;
    run.args = {"--help"};
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("  --check"), std::string::npos) << result.output;
  }
  // Only valtren's help is required to give the full usage line, with its repeatable --drive.
  ProgramRun door;
  door.program = valtren_program;
  door.args = {"--help"};
  EXPECT_NE(run_program(door).output.find("valtren --check HOSTDIR [--drive X=DIR]..."),
            std::string::npos);
}

}  // namespace
}  // namespace valtren
