// Host-file writes of the real door that fail or are cut short: files the
// door may not write (as an unprivileged user), a full device, a write
// made to fail or the door killed at each write of a call (strace), and
// the amounts near the top of a field that used to wrap.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "door_session.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

const char* libfaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const char* nothing_changed = "Sorry, this could not be saved: nothing was changed.";

bool have_program(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The door run as a user that is not root, so file permissions hold: as
// root, through setpriv as nobody, who is given the door directory and the
// host files (the board's temporary directory is opened to it).
struct Unprivileged {
  bool ready = false;
  uid_t uid = 0;
  gid_t gid = 0;

  Unprivileged() {
    if (geteuid() != 0) {
      ready = true;  // already unprivileged: permissions hold as they are
      return;
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || !have_program("setpriv")) return;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    ready = true;
  }

  // Opens the board to the user and gives it the files it must write.
  void prepare(DoorBoard& b, DoorRun& run) const {
    if (geteuid() != 0) return;
    fs::permissions(b.dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    give(b.door);
    give(b.pcboard_path());
    give(b.users_path());
    run.wrapper = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                   "--clear-groups"};
  }
  void give(const fs::path& p) const {
    if (chown(p.c_str(), uid, gid) != 0) ADD_FAILURE() << "chown " << p;
  }
};

void make_read_only(const fs::path& p) {
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// The door's own writes counted from 1; `action` is strace's injection for
// the n-th ("error=ENOSPC", "signal=KILL").
std::vector<std::string> strace_at_write(int n, const std::string& action) {
  return {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64",
          "-e", "inject=pwrite64:" + action + ":when=" + std::to_string(n)};
}

TEST(AllOrNothing, ABoardTheDoorMayNotWriteIsRefusedAtStart) {
  Unprivileged user;
  if (!user.ready) GTEST_SKIP() << "no unprivileged user to run the door as";
  for (const char* name : {"PCBOARD.SYS", "USERS.SYS"}) {
    SCOPED_TRACE(name);
    DoorBoard b;
    b.write();
    DoorRun run = door_run(b);
    user.prepare(b, run);
    make_read_only(b.host / name);
    DoorSession s(run);
    EXPECT_EQ(s.caller.wait_exit(), 1);
    EXPECT_EQ(s.caller.output(), "") << "the caller never sees the menu";
    std::string path = b.host.string() + "/" + name;
    EXPECT_EQ(s.caller.errors(),
              "Sysop-> " + path + ": opening for reading and writing failed: Permission denied\r\n");
  }
}

TEST(AllOrNothing, UsersSysLockedWhenTheBankRecordIsReadIsNotCalledMissing) {
  Unprivileged user;
  if (!user.ready) GTEST_SKIP() << "no unprivileged user to run the door as";
  DoorBoard b;
  b.write();
  DoorRun run = door_run(b);
  user.prepare(b, run);
  DoorSession s(run);
  ASSERT_TRUE(s.caller.expect("[L51] "));
  make_read_only(b.users_path());
  s.caller.send("\r");
  EXPECT_EQ(s.caller.wait_exit(), 99);
  std::string path = b.host.string() + "/USERS.SYS";
  EXPECT_EQ(s.caller.errors(),
            "Sysop-> " + path + ": opening for reading and writing failed: Permission denied\r\n");
}

// A transaction whose file fails during the call: the caller is told in
// one line, the sysop gets file and reason, both files are as they were,
// and the same transaction made again afterwards counts only once.
struct Breakage {
  const char* why;
  const char* command;
  const char* prompt;    // the amount prompt
  const char* amount;
  const char* file;      // PCBOARD.SYS or USERS.SYS
  bool full_device;      // /dev/full in its place; else read-only
  const char* reason;
  const char* confirmed; // what the caller sees when it works
};

void PrintTo(const Breakage& c, std::ostream* out) { *out << c.why; }

class TransactionBreakage : public ::testing::TestWithParam<Breakage> {};

TEST_P(TransactionBreakage, NothingChangesAndTheRetryCountsOnce) {
  const Breakage& c = GetParam();
  Unprivileged user;
  if (!user.ready) GTEST_SKIP() << "no unprivileged user to run the door as";
  DoorBoard b;
  b.bank.time_balance = 40;
  b.bank.bytes_balance = 6000;
  b.set_downloaded_today(3000);
  b.write();
  DoorRun run = door_run(b);
  user.prepare(b, run);
  const auto pcboard_before = b.pcboard_now();
  const auto users_before = b.users_now();
  fs::path broken = b.host / c.file, aside = b.host / "aside";

  DoorSession s(run);
  ASSERT_TRUE(s.to_menu());
  if (c.full_device) {
    fs::rename(broken, aside);
    fs::create_symlink("/dev/full", broken);
  } else {
    make_read_only(broken);
  }
  s.command(c.command);
  ASSERT_TRUE(s.answer(c.prompt, c.amount));
  ASSERT_TRUE(s.caller.expect(nothing_changed));
  EXPECT_EQ(s.caller.skipped().find(c.confirmed), std::string::npos);
  ASSERT_TRUE(s.pause_to_menu());
  if (c.full_device) {
    fs::remove(broken);
    fs::rename(aside, broken);
  } else {
    fs::permissions(broken, fs::perms::owner_write, fs::perm_options::add);
  }
  EXPECT_EQ(b.pcboard_now(), pcboard_before);
  EXPECT_EQ(b.users_now(), users_before);

  s.command(c.command);
  ASSERT_TRUE(s.answer(c.prompt, c.amount));
  ASSERT_TRUE(s.caller.expect(c.confirmed));
  if (std::string(c.confirmed) != "[L31] ") {
    ASSERT_TRUE(s.pause_to_menu());
  }
  EXPECT_EQ(s.quit(), 0);

  // Once, as if the failed attempt had never been made.
  BankRecord bank = b.bank_now();
  std::string command = c.command;
  EXPECT_EQ(bank.time_balance, command == "ST" ? 50 : command == "WT" ? 30 : 40);
  EXPECT_EQ(b.minute_adjust_now(), command == "ST" ? -10 : command == "WT" ? 10 : 0);
  EXPECT_EQ(bank.bytes_balance, command == "SB" ? 7000 : command == "WB" ? 5000 : 6000);
  EXPECT_EQ(b.downloaded_today_now(), command == "SB" ? 4000 : command == "WB" ? 2000 : 3000);

  std::string path = b.host.string() + "/" + c.file;
  const std::string& errors = s.caller.errors();
  EXPECT_NE(errors.find("Sysop-> " + path + ": "), std::string::npos) << errors;
  EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
  EXPECT_EQ(errors.find("missing"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionBreakage,
    ::testing::Values(
        Breakage{"store: the call cannot be shortened, nothing else is tried", "ST", "[L32] ", "10",
                 "PCBOARD.SYS", false, "opening for update failed: Permission denied", "[L34]"},
        Breakage{"store: the account cannot gain, the shorter call is put back", "ST", "[L32] ", "10",
                 "USERS.SYS", false, "opening for update failed: Permission denied", "[L34]"},
        Breakage{"withdrawal: the account cannot pay", "WT", "[L39] ", "10", "USERS.SYS", true,
                 "writing the bank record failed: No space left on device", "[L31] "},
        Breakage{"withdrawal: the call cannot be lengthened, the account's payment is put back",
                 "WT", "[L39] ", "10", "PCBOARD.SYS", true,
                 "writing the call record failed: No space left on device", "[L31] "},
        Breakage{"bytes stored on a full device", "SB", "[L49] ", "1000", "USERS.SYS", true,
                 "writing the user record failed: No space left on device", "[L50]"},
        Breakage{"bytes withdrawn from a file the door may no longer write", "WB", "[L44] ", "1000",
                 "USERS.SYS", false, "opening for update failed: Permission denied", "[L45]"}),
    [](const ::testing::TestParamInfo<Breakage>& case_info) {
      return std::string(case_info.param.command) + "_" +
             (std::string(case_info.param.file) == "USERS.SYS" ? "users" : "pcboard") +
             (case_info.param.full_device ? "_full" : "_read_only");
    });

// Every write of each kind of transaction made to fail in turn: whatever
// the transaction wrote before it is put back, byte for byte.
TEST(AllOrNothing, AFailureAtAnyWriteOfATransactionPutsBackTheEarlierOnes) {
  if (!have_program("strace")) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* command;
    const char* prompt;
    int writes;
  } cases[] = {{"ST", "[L32] ", 3}, {"WT", "[L39] ", 3}, {"SB", "[L49] ", 2}, {"WB", "[L44] ", 2}};
  for (const Case& c : cases) {
    for (int n = 1; n <= c.writes; ++n) {
      SCOPED_TRACE(std::string(c.command) + " write " + std::to_string(n));
      DoorBoard b;
      b.bank.time_balance = 40;
      b.bank.bytes_balance = 6000;
      b.write();
      const auto pcboard_before = b.pcboard_now();
      const auto users_before = b.users_now();
      DoorRun run = door_run(b);
      run.wrapper = strace_at_write(n, "error=ENOSPC");
      DoorSession s(run);
      ASSERT_TRUE(s.to_menu());
      s.command(c.command);
      ASSERT_TRUE(s.answer(c.prompt, "10"));
      ASSERT_TRUE(s.caller.expect(nothing_changed));
      ASSERT_TRUE(s.pause_to_menu());
      EXPECT_EQ(b.pcboard_now(), pcboard_before);
      EXPECT_EQ(b.users_now(), users_before);
      EXPECT_EQ(s.quit(), 0);
      EXPECT_NE(s.caller.errors().find("failed: No space left on device\r\n"), std::string::npos)
          << s.caller.errors();
    }
  }
}

// The door killed at each of its writes during a call of three stores, a
// withdrawal of minutes, and a store and withdrawal of bytes: whatever was
// written when it died, the caller never holds more minutes (in the bank
// and on the call) or more bytes (in the bank and left to download) than
// at the start.
TEST(AllOrNothing, KilledAtAnyWriteTheCallerNeverGainsMinutesOrBytes) {
  if (!have_program("strace")) GTEST_SKIP() << "strace is not installed";
  const std::vector<std::pair<std::string, std::string>> script = {
      {"[L51] ", "\r"},   {"[L31] ", "ST\r"}, {"[L32] ", "10\r"}, {"[L51] ", "\r"},
      {"[L31] ", "ST\r"}, {"[L32] ", "10\r"}, {"[L51] ", "\r"},   {"[L31] ", "ST\r"},
      {"[L32] ", "10\r"}, {"[L51] ", "\r"},   {"[L31] ", "WT\r"}, {"[L39] ", "5\r"},
      {"[L31] ", "SB\r"}, {"[L49] ", "1000\r"}, {"[L51] ", "\r"}, {"[L31] ", "WB\r"},
      {"[L44] ", "500\r"}, {"[L51] ", "\r"},  {"[L31] ", "Q\r"}};
  const int minutes_at_start = 20 + 0;     // balance + the call's adjustment
  const int64_t bytes_at_start = 5000 - 2000;  // balance - downloaded today
  int kill_points = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed at write " + std::to_string(n));
    ASSERT_LT(n, 40) << "the call should have ended without a kill";
    DoorBoard b;
    b.bank.time_balance = 20;
    b.bank.bytes_balance = 5000;
    b.set_downloaded_today(2000);
    b.write();
    DoorRun run = door_run(b);
    run.wrapper = strace_at_write(n, "signal=KILL");
    DoorSession s(run);
    std::size_t steps = 0;
    while (steps < script.size() && s.caller.answer(script[steps].first, script[steps].second))
      ++steps;
    int status = s.caller.wait_exit();
    const std::string& out = s.caller.output();
    ASSERT_NE(::kill(s.caller.pid(), 0), 0)
        << "the door neither finished nor was killed; it stopped at step " << steps
        << ", its output ending in: " << out.substr(out.size() > 200 ? out.size() - 200 : 0);

    BankRecord bank = b.bank_now();
    int minutes = bank.time_balance + b.minute_adjust_now();
    int64_t bytes = int64_t(bank.bytes_balance) - b.downloaded_today_now();
    EXPECT_LE(minutes, minutes_at_start);
    EXPECT_LE(bytes, bytes_at_start);
    EXPECT_EQ(b.pcboard_now().size(), 128u);
    if (status == 0) {
      EXPECT_EQ(steps, script.size());
      EXPECT_EQ(minutes, minutes_at_start) << "a whole call loses nothing";
      EXPECT_EQ(bytes, bytes_at_start);
      EXPECT_EQ(bank.time_balance, 45);
      EXPECT_EQ(bank.bytes_balance, 5500);
      break;
    }
    ++kill_points;
  }
  EXPECT_EQ(kill_points, 16) << "three writes for each minute transaction, two for each of bytes";
}

// The minutes left of a call stay below 32768: a withdrawal offers only
// what fits, and completes.
TEST(AllOrNothing, WithdrawingMinutesNearTheTopOfTheCountCompletes) {
  DoorBoard b;
  b.set_minutes_left(32760);
  b.bank.time_balance = 100;
  b.write();
  DoorRun run = door_run(b);
  run.env.push_back({"LD_PRELOAD", libfaketime});
  run.env.push_back({"FAKETIME", "2025-06-01 12:00:00"});  // stands still
  DoorSession s(run);
  ASSERT_TRUE(s.to_menu());
  s.command("WT");
  ASSERT_TRUE(s.answer("[L39] avail 7 ", "10"));
  ASSERT_TRUE(s.caller.expect("[L31] "));
  EXPECT_EQ(s.caller.skipped().find("Time Limit"), std::string::npos);
  s.command("D");
  ASSERT_TRUE(s.caller.expect("[L11] 32767\r\n"));
  ASSERT_TRUE(s.pause_to_menu());
  EXPECT_EQ(s.quit(), 0);
  BankRecord bank = b.bank_now();
  EXPECT_EQ(bank.time_balance, 93);
  EXPECT_EQ(bank.time_used_today, 7);
  EXPECT_EQ(b.minute_adjust_now(), 7);
}

// With an unlimited allowance only the top of the downloaded-today count
// limits a store of bytes.
TEST(AllOrNothing, StoringBytesNeverWrapsTheDownloadedCount) {
  DoorBoard b;
  b.set_allowance(32767);
  b.set_downloaded_today(INT32_MAX - 647);
  b.write();
  DoorSession s(b);
  ASSERT_TRUE(s.to_menu());
  s.command("SB");
  ASSERT_TRUE(s.answer("[L49] room 647 ", "1000"));
  ASSERT_TRUE(s.caller.expect("[L50] stored 647"));
  ASSERT_TRUE(s.pause_to_menu());
  EXPECT_EQ(s.quit(), 0);
  EXPECT_EQ(b.downloaded_today_now(), INT32_MAX);
  EXPECT_EQ(b.bank_now().bytes_balance, 647);
}

}  // namespace
}  // namespace valtren::testing
