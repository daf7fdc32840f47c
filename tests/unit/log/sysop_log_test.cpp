// The sysop's keys and on-line registration in the transaction log, in
// process on the console's fixture call: what each change says, a change
// whose file fails (logged failed with the file and the reason, before the
// end when it ends the call), never a password, and a log that cannot be
// written told to the sysop once.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "door/call_end.h"
#include "door/sysop_keys.h"
#include "door/transaction_log.h"
#include "log_lines.h"
#include "platform/append_log.h"
#include "platform/keys.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::ConsoleCall;
using testing::FixtureCall;
using testing::LogLine;
using testing::read_log;
using testing::TempDir;

// A fixture call whose log is a file of its own, started as the door
// starts a call: the host files read, then the bank record (time balance
// 25, byte balance 7000).
struct LoggedCall {
  TempDir log_dir;
  AppendLog log;
  std::optional<ConsoleCall> call;

  explicit LoggedCall(const char* log_path = nullptr) {
    auto opened = AppendLog::open(log_path ? fs::path(log_path) : log_dir / "VALTREN.LOG");
    if (opened) log = std::move(*opened);
    call.emplace(FixtureCall{}, nullptr, CallServices{.log = &log});
    log_start(call->io);
    call->figures.bank.time_balance = 25;
    call->figures.bank.bytes_balance = 7000;
    log_bank_read(call->io);
  }
  std::vector<LogLine> lines() const { return read_log(log_dir / "VALTREN.LOG"); }
  // The key's action; the exit status when it ended the call.
  std::optional<int> press(uint16_t key) {
    try {
      dispatch_sysop_key(call->sysop, key);
    } catch (const CallEnded& ended) {
      return ended.status;
    }
    return std::nullopt;
  }
};

std::string summary(const LogLine& line) {
  return line["action"] + " " + line["amount"] + " " + line["status"] + " | " + line["detail"];
}

TEST(SysopLog, EachKeyThatChangesTheCallSaysWhatItChanged) {
  struct Case {
    const char* why;
    uint16_t key;
    const char* line;  // action, amount, status | detail; "" for no line
  } cases[] = {
      {"page bell", keys::f4, "sysop-page-bell - ok | off>on"},
      {"caller alarm", keys::f7, "sysop-alarm - ok | on>off"},
      {"exit flag", keys::alt_x, "sysop-flag - ok | sysop flag blank>X"},
      {"next flag", keys::alt_n, "sysop-flag - ok | sysop flag blank>N"},
      {"time taken", keys::alt_f1, "sysop-time -5 ok | minutes left 60>55"},
      {"time given", keys::alt_f2, "sysop-time 5 ok | minutes left 60>65"},
      {"security lowered", keys::alt_f9,
       "sysop-security -5 ok | security level 20>15 (USERS.SYS gets it with a lock-out or a "
       "registration)"},
      {"security raised", keys::alt_f10,
       "sysop-security 1 ok | security level 20>21 (USERS.SYS gets it with a lock-out or a "
       "registration)"},
      {"next status page changes nothing", keys::alt_h, ""},
      {"a key with no action", keys::f3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    LoggedCall logged;
    EXPECT_EQ(logged.press(c.key), std::nullopt);
    auto lines = logged.lines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0]["action"], "start");
    EXPECT_EQ(lines.size(), std::string(c.line).empty() ? 1u : 2u);
    if (lines.size() < 2) continue;
    const LogLine& line = lines[1];
    EXPECT_TRUE(line.whole) << line.text;
    EXPECT_EQ(summary(line), c.line);
    EXPECT_EQ(line["node"], "4");
    EXPECT_EQ(line["user"], "DANA SCHAEFER");
    // No key moves the account or the host's adjustment.
    EXPECT_EQ(line["minutes"], "25>25");
    EXPECT_EQ(line["bytes"], "7000>7000");
    EXPECT_EQ(line["adjust"], "0");
    EXPECT_EQ(line["downloaded"], "1000");
  }
}

TEST(SysopLog, KeysThatChangeNothingWriteNoLine) {
  LoggedCall no_time;
  no_time.call->figures.minutes_adjust = -60;  // 0 minutes left
  no_time.call->figures.minutes_left = 0;
  EXPECT_EQ(no_time.press(keys::alt_f1), std::nullopt);
  LoggedCall top;
  top.call->host.user.security_level = 995;
  EXPECT_EQ(top.press(keys::alt_f10), std::nullopt);
  LoggedCall bottom;
  bottom.call->host.user.security_level = -1;
  EXPECT_EQ(bottom.press(keys::alt_f9), std::nullopt);
  for (LoggedCall* logged : {&no_time, &top, &bottom}) EXPECT_EQ(logged->lines().size(), 1u);
}

TEST(SysopLog, ALockOutIsLoggedThenTheEndWithItsReason) {
  LoggedCall logged;
  EXPECT_EQ(logged.press(keys::f2), 0);
  auto lines = logged.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(summary(lines[1]), "sysop-lockout - ok | security level 20>0");
  EXPECT_EQ(summary(lines[2]), "end - 0 | locked out by the sysop (F2)");
  EXPECT_EQ(lines[2]["minutes"], "25>25");
}

// A lock-out whose USERS.SYS cannot be written changes nothing: logged as
// failed with the file and the reason, and the call goes on.
TEST(SysopLog, ALockOutThatCannotBeWrittenIsLoggedFailedAndTheCallGoesOn) {
  LoggedCall logged;
  const fs::path users = logged.call->dir / "USERS.SYS";
  fs::remove(users);
  fs::create_symlink("/dev/full", users);
  EXPECT_EQ(logged.press(keys::f2), std::nullopt);
  auto lines = logged.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["action"], "sysop-lockout");
  EXPECT_EQ(lines[1]["status"], "failed");
  EXPECT_NE(lines[1]["detail"].find("security level 20>0; Sysop-> " + users.string() +
                                    ": writing the user record failed: No space left on device"),
            std::string::npos)
      << lines[1]["detail"];
}

// A switch whose PCBOARD.SYS write fails ends the call: its failed line
// (with the file, the step and the reason) comes before the end's.
TEST(SysopLog, AFailedSwitchIsLoggedFailedBeforeTheEnd) {
  LoggedCall logged;
  const fs::path pcboard = logged.call->dir / "PCBOARD.SYS";
  fs::remove(pcboard);
  fs::create_symlink("/dev/full", pcboard);
  EXPECT_EQ(logged.press(keys::f4), 0);
  auto lines = logged.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["action"], "sysop-page-bell");
  EXPECT_EQ(lines[1]["status"], "failed");
  EXPECT_EQ(lines[1]["detail"].rfind("off>on; Sysop-> " + pcboard.string() +
                                         ": writing the call record failed: No space left on device",
                                     0),
            0u)
      << lines[1]["detail"];
  EXPECT_EQ(lines[2]["action"], "end");
  EXPECT_EQ(lines[2]["status"], "0");
}

TEST(SysopLog, RegistrationListsTheFieldsItChangedButNeverThePassword) {
  LoggedCall logged;
  ConsoleCall& call = *logged.call;
  auto type = [&](std::string_view text) {
    for (char ch : text) call.scripted.push(static_cast<uint8_t>(ch));
    call.scripted.push(keys::enter);
  };
  type("newsecret");
  type("SHELBYVILLE");
  for (int i = 0; i < 4; ++i) type("");
  type("30");
  type("");
  EXPECT_EQ(logged.press(keys::f6), std::nullopt);
  // Enter everywhere: written again, and said so.
  for (int i = 0; i < 8; ++i) type("");
  EXPECT_EQ(logged.press(keys::f6), std::nullopt);

  auto lines = logged.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(summary(lines[1]),
            "sysop-registration - ok | password changed, city \"SPRINGFIELD, IL\">\"SHELBYVILLE\", "
            "security level 20>30");
  EXPECT_EQ(summary(lines[2]), "sysop-registration - ok | no field changed");
  const std::string text = testing::log_file_text(logged.log_dir / "VALTREN.LOG");
  for (const char* secret : {"newsecret", "NEWSECRET", "OLDSECRET", "FIXPASS", "****"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// The log is no part of the change: PCBOARD.SYS is written all the same,
// and the sysop is told once, on the screen and with the notices.
TEST(SysopLog, ALogThatCannotBeWrittenIsToldOnceAndChangesNothingElse) {
  LoggedCall logged("/dev/full");
  const auto before = logged.call->pcboard_file();
  EXPECT_EQ(logged.press(keys::f4), std::nullopt);
  EXPECT_EQ(logged.press(keys::alt_x), std::nullopt);
  EXPECT_NE(logged.call->pcboard_file(), before);
  EXPECT_EQ(logged.call->pcboard_file()[4], '-');
  EXPECT_EQ(logged.call->pcboard_file()[8], 'X');
  const std::string told =
      "valtren: the log /dev/full: writing a line failed: No space left on device; lines may be "
      "missing from it\r\n";
  EXPECT_EQ(logged.call->io.sysop_notices, std::vector<std::string>{told});
  EXPECT_NE(logged.call->screen.text_dump().find("valtren: the log /dev/full: writing a line"),
            std::string::npos);
}

}  // namespace
}  // namespace valtren
