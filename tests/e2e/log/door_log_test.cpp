// The real door's transaction log: a call that stores, withdraws, is
// refused, meets a failed write and ends, read back as a table of lines;
// every way a call ends as its last line; where --log sends the lines; a
// log that cannot be opened or written; two doors appending to one log.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door_session.h"
#include "log_lines.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

const char* nothing_changed = "Sorry, this could not be saved: nothing was changed.";

// The board of every call here: 40 minutes and 6000 bytes in the bank,
// 3000 bytes downloaded today, 60 minutes left.
DoorBoard& stocked(DoorBoard& b) {
  b.bank.time_balance = 40;
  b.bank.bytes_balance = 6000;
  b.set_downloaded_today(3000);
  b.write();
  return b;
}

// One log line cut down to the fields this table checks. operator== and PrintTo let gtest compare
// a whole vector of rows and print each mismatched row readably.
struct Row {
  std::string action, amount, minutes, bytes, adjust, downloaded, status;
};

bool operator==(const Row& a, const Row& b) {
  return a.action == b.action && a.amount == b.amount && a.minutes == b.minutes &&
         a.bytes == b.bytes && a.adjust == b.adjust && a.downloaded == b.downloaded &&
         a.status == b.status;
}

void PrintTo(const Row& r, std::ostream* out) {
  *out << r.action << " amount=" << r.amount << " minutes=" << r.minutes << " bytes=" << r.bytes
       << " adjust=" << r.adjust << " downloaded=" << r.downloaded << " status=" << r.status;
}

// Each field is looked up by name on the parsed line, in the same order as Row's members.
Row row_of(const LogLine& l) {
  return {l["action"], l["amount"], l["minutes"], l["bytes"], l["adjust"], l["downloaded"],
          l["status"]};
}

// Traced from the bank of 40 minutes and 6000 bytes: storing 10 minutes gives 40>50 and adjust
// -10, and withdrawing 4 gives 50>46 and -6. The second store of 61 is refused because 60 - 10 + 4
// = 54 minutes are left. The two stores of bytes and the one withdrawal move the downloaded count
// along with the balance: 3000>4000, then 4000>3500.
TEST(DoorLog, ACallReadsBackAsItsTransactions) {
  DoorBoard b;
  stocked(b);
  DoorSession s(b);
  ASSERT_TRUE(s.to_menu());
  s.command("ST");
  ASSERT_TRUE(s.answer("[L32] ", "10"));
  ASSERT_TRUE(s.caller.expect("[L34]"));
  ASSERT_TRUE(s.pause_to_menu());
  s.command("WT");
  ASSERT_TRUE(s.answer("[L39] ", "4"));
  ASSERT_TRUE(s.caller.expect("[L31] "));
  s.command("ST");  // 54 minutes are left
  ASSERT_TRUE(s.answer("[L32] ", "61"));
  ASSERT_TRUE(s.caller.expect("[L33]"));
  ASSERT_TRUE(s.pause_to_menu());
  // USERS.SYS on a full device for one store of bytes.
  fs::rename(b.users_path(), b.host / "aside");
  // Every write through this link fails with ENOSPC, so the first store of bytes logs "failed"
  // with unchanged balances, and the caller sees nothing_changed.
  fs::create_symlink("/dev/full", b.users_path());
  s.command("SB");
  ASSERT_TRUE(s.answer("[L49] ", "1000"));
  ASSERT_TRUE(s.caller.expect(nothing_changed));
  ASSERT_TRUE(s.pause_to_menu());
  fs::remove(b.users_path());
  fs::rename(b.host / "aside", b.users_path());
  s.command("SB");
  ASSERT_TRUE(s.answer("[L49] ", "1000"));
  ASSERT_TRUE(s.caller.expect("[L50]"));
  ASSERT_TRUE(s.pause_to_menu());
  s.command("WB");
  ASSERT_TRUE(s.answer("[L44] ", "500"));
  ASSERT_TRUE(s.caller.expect("[L45]"));
  ASSERT_TRUE(s.pause_to_menu());
  EXPECT_EQ(s.quit(), 0);

  bool ends_whole = false;
  const std::vector<LogLine> lines = read_log(b.door / "VALTREN.LOG", &ends_whole);
  EXPECT_TRUE(ends_whole);
  const std::vector<Row> expected = {
      {"start", "-", "-", "-", "0", "3000", "ok"},
      {"store-minutes", "10", "40>50", "6000>6000", "-10", "3000", "ok"},
      {"withdraw-minutes", "4", "50>46", "6000>6000", "-6", "3000", "ok"},
      {"store-minutes", "61", "46>46", "6000>6000", "-6", "3000", "refused"},
      {"store-bytes", "1000", "46>46", "6000>6000", "-6", "3000", "failed"},
      {"store-bytes", "1000", "46>46", "6000>7000", "-6", "4000", "ok"},
      {"withdraw-bytes", "500", "46>46", "7000>6500", "-6", "3500", "ok"},
      {"end", "-", "40>46", "6000>6500", "-6", "3500", "0"},
  };
  std::vector<Row> rows;
  for (const LogLine& l : lines) rows.push_back(row_of(l));
  EXPECT_EQ(rows, expected);
  // This assert comes after the row comparison, so a mismatch is still shown as a table first; it
  // then guards the indexes up to 7 used below.
  ASSERT_EQ(lines.size(), expected.size());
  for (const LogLine& l : lines) {
    EXPECT_TRUE(l.whole) << l.text;
    EXPECT_EQ(l["node"], "1");
    EXPECT_EQ(l["user"], "JOHN DOE");
    EXPECT_EQ(l.time.substr(19), "+00:00");  // TZ=UTC
  }
  EXPECT_EQ(lines[0]["detail"], "60 minutes left, connected at 9600");
  EXPECT_EQ(lines[3]["detail"], "more minutes than are left in the call (VALTEXT line 33: [L33])");
  // The failed write's detail names the USERS.SYS path and the system error text, after the
  // Sysop-> prefix.
  EXPECT_EQ(lines[4]["detail"], "Sysop-> " + b.users_path().string() +
                                    ": writing the user record failed: No space left on device");
  EXPECT_EQ(lines[7]["detail"], "the caller quit (Q)");

  // Where the minutes went, from the log alone: what was stored and
  // withdrawn adds up to the change the end line shows, and that is what
  // the host files hold.
  int moved = 0;
  // Only ok lines count, so the refused 61 is skipped: 10 - 4 = 6, which matches the bank's 46 =
  // 40 + 6 and the adjust of -6.
  for (const LogLine& l : lines) {
    if (l["status"] != "ok") continue;
    if (l["action"] == "store-minutes") moved += std::stoi(l["amount"]);
    if (l["action"] == "withdraw-minutes") moved -= std::stoi(l["amount"]);
  }
  EXPECT_EQ(moved, 6);
  EXPECT_EQ(b.bank_now().time_balance, 46);
  EXPECT_EQ(b.minute_adjust_now(), -6);
  EXPECT_EQ(b.bank_now().bytes_balance, 6500);
  EXPECT_EQ(b.downloaded_today_now(), 3500);
}

// However a call ends, its last line says how, with the exit status.
TEST(DoorLog, EveryEndingIsTheLastLineWithItsStatus) {
  // bend changes the board before the door starts, and act drives the call to its ending.
  // bank_read is false only when the door ends before reading the bank, so the end line's minutes
  // field is "-".
  struct Case {
    const char* why;
    std::function<void(DoorBoard&)> bend;
    std::function<void(DoorSession&)> act;
    int status;
    const char* detail;
    const char* notice;  // the sysop's message logged just before, if any
    bool bank_read;
  };
  // Wraps an action so it runs only once the menu is reached. then is captured by value because
  // the returned lambda outlives this call.
  auto at_menu = [](std::function<void(DoorSession&)> then) {
    return [then](DoorSession& s) {
      ASSERT_TRUE(s.to_menu());
      then(s);
    };
  };
  // 143 is 128 + 15 for SIGTERM. A hang-up still exits 0, and the signal and the hang-up each log
  // a notice just before the end line.
  const std::vector<Case> cases = {
      {"quit", [](DoorBoard&) {}, at_menu([](DoorSession& s) { s.command("Q"); }), 0,
       "the caller quit (Q)", nullptr, true},
      {"goodbye", [](DoorBoard&) {}, at_menu([](DoorSession& s) { s.command("G"); }), 0,
       "the caller said goodbye (G)", nullptr, true},
      {"SIGTERM", [](DoorBoard&) {},
       at_menu([](DoorSession& s) { kill(s.caller.pid(), SIGTERM); }), 143, "ended by SIGTERM",
       "Call ended by SIGTERM", true},
      {"the caller hangs up", [](DoorBoard&) {},
       at_menu([](DoorSession& s) { s.caller.hang_up(); }), 0, "carrier lost", "Carrier Lost...",
       true},
      {"barred from the bank",
       [](DoorBoard& b) {
         b.bank.no_access = 1;
         b.write();
       },
       [](DoorSession& s) {
         // The caller presses Enter at each of two [L51] prompts before the door ends.
         ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
         ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
       },
       0, "the caller is barred from the bank (LOCKOUT shown)", nullptr, true},
      {"VALTREN.CFG missing", [](DoorBoard& b) { fs::remove(b.door / "VALTREN.CFG"); },
       [](DoorSession& s) {
         ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
         ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
       },
       0, "VALTREN.CFG is missing", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DoorBoard b;
    stocked(b);
    c.bend(b);
    DoorSession s(b);
    c.act(s);
    EXPECT_EQ(s.caller.wait_exit(), c.status);
    const std::vector<LogLine> lines = read_log(b.door / "VALTREN.LOG");
    // At least start and end are needed, and the notice check reads the line before the last.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front()["action"], "start");
    const LogLine& end = lines.back();
    EXPECT_TRUE(end.whole) << end.text;
    EXPECT_EQ(end["action"], "end");
    EXPECT_EQ(end["status"], std::to_string(c.status));
    EXPECT_EQ(end["detail"], c.detail);
    EXPECT_EQ(end["user"], "JOHN DOE");
    EXPECT_EQ(end["minutes"], c.bank_read ? "40>40" : "-");
    if (c.notice) {
      const LogLine& before = lines[lines.size() - 2];
      EXPECT_EQ(before["action"], "notice");
      EXPECT_EQ(before["detail"], c.notice);
    }
  }
}

// Before the host files are read the door knows no node and no caller; the
// messages only the sysop saw are in the log all the same.
TEST(DoorLog, AStartUpFailureIsLoggedWithItsMessages) {
  DoorBoard b;
  stocked(b);
  // Without PCBOARD.SYS the door stops with status 1 before it knows a node or a user. It logs the
  // two sysop messages as notices and then the end line.
  fs::remove(b.pcboard_path());
  DoorSession s(b);
  EXPECT_EQ(s.caller.wait_exit(), 1);
  const std::vector<LogLine> lines = read_log(b.door / "VALTREN.LOG");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["action"], "notice");
  EXPECT_EQ(lines[0]["detail"],
            "Sysop-> " + b.pcboard_path().string() + " file cannot be OPENED or FOUND");
  EXPECT_EQ(lines[1]["detail"],
            "Or the File cannot be opened.  Check your FILES=? in your CONFIG.SYS");
  EXPECT_EQ(lines[2]["action"], "end");
  EXPECT_EQ(lines[2]["status"], "1");
  for (const LogLine& l : lines) {
    EXPECT_EQ(l["node"], "-");
    EXPECT_EQ(l["user"], "-");
  }
}

// A call that goes to the menu and quits, with `options` added.
struct QuickCall {
  // Stocked in the constructor, so every QuickCall begins from the same 40 minutes and 6000 bytes.
  DoorBoard board;
  int status = -1;
  std::string errors;

  // With reach_menu false, the door is only waited on, for options that end it before the menu.
  // errors is read after the exit, so it holds all of standard error.
  explicit QuickCall(std::vector<std::string> options, bool reach_menu = true) {
    stocked(board);
    DoorSession s(door_run(board, std::move(options)));
    if (reach_menu) {
      EXPECT_TRUE(s.to_menu());
      status = s.quit();
    } else {
      status = s.caller.wait_exit();
    }
    errors = s.caller.errors();
  }
  bool door_log_exists() const { return fs::exists(board.door / "VALTREN.LOG"); }
};

TEST(DoorLog, TheOptionSendsTheLinesWhereItSays) {
  {
    SCOPED_TRACE("--log - : standard error, no file");
    // With "-", the log lines go to standard error and are parsed from that text. A call that only
    // quits gives exactly start and end.
    QuickCall call({"--log", "-"});
    EXPECT_EQ(call.status, 0);
    EXPECT_FALSE(call.door_log_exists());
    bool ends_whole = false;
    auto lines = parse_log_text(call.errors, &ends_whole);
    EXPECT_TRUE(ends_whole) << call.errors;
    ASSERT_EQ(lines.size(), 2u) << call.errors;
    EXPECT_EQ(lines[0]["action"], "start");
    EXPECT_EQ(lines[1]["action"], "end");
    EXPECT_TRUE(lines[0].whole && lines[1].whole);
  }
  {
    SCOPED_TRACE("--log none: nothing anywhere");
    QuickCall call({"--log", "none"});
    EXPECT_EQ(call.status, 0);
    EXPECT_FALSE(call.door_log_exists());
    EXPECT_EQ(call.errors, "");
  }
  {
    SCOPED_TRACE("--log PATH: that file, none in the working directory");
    TempDir elsewhere;
    const fs::path path = elsewhere / "bank.log";
    // The "--log=PATH" form is accepted as well as "--log PATH".
    QuickCall call({"--log=" + path.string()});
    EXPECT_EQ(call.status, 0);
    EXPECT_FALSE(call.door_log_exists());
    auto lines = read_log(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["action"], "end");
  }
}

TEST(DoorLog, ALogThatCannotBeOpened) {
  {
    // The sysop named it: the call is refused before anything is touched.
    SCOPED_TRACE("named by --log");
    TempDir elsewhere;
    // The directory "no" does not exist under elsewhere, so opening fails with ENOENT.
    const fs::path path = elsewhere / "no" / "bank.log";
    DoorBoard b;
    stocked(b);
    const auto pcboard = b.pcboard_now();
    const auto users = b.users_now();
    DoorSession s(door_run(b, {"--log", path.string()}));
    // Status 2 with no output, unchanged host files and no TEST.$$$ show that the door stopped
    // before the call began.
    EXPECT_EQ(s.caller.wait_exit(), 2);
    EXPECT_EQ(s.caller.output(), "");
    EXPECT_EQ(s.caller.errors(), "valtren: --log: " + path.string() +
                                     ": opening for appending: No such file or directory\n");
    EXPECT_EQ(b.pcboard_now(), pcboard);
    EXPECT_EQ(b.users_now(), users);
    EXPECT_FALSE(fs::exists(b.door / "TEST.$$$"));
  }
  {
    // The default: the call is more important than its log.
    SCOPED_TRACE("the default");
    DoorBoard b;
    // A directory in the log's default place makes the open fail with EISDIR. Unlike the named
    // case, the call goes on, and its warning ends in "\r\n" rather than "\n".
    fs::create_directory(b.door / "VALTREN.LOG");
    stocked(b);
    DoorSession s(b);
    ASSERT_TRUE(s.to_menu());
    s.command("ST");
    ASSERT_TRUE(s.answer("[L32] ", "10"));
    ASSERT_TRUE(s.caller.expect("[L34]"));
    ASSERT_TRUE(s.pause_to_menu());
    EXPECT_EQ(s.quit(), 0);
    EXPECT_EQ(b.bank_now().time_balance, 50);
    EXPECT_EQ(s.caller.errors(), "valtren: no transaction log: " +
                                     (b.door / "VALTREN.LOG").string() +
                                     ": opening for appending: Is a directory\r\n");
  }
}

// The log is no part of a transaction: one that cannot be written is told
// once, and the bank goes on.
TEST(DoorLog, ALogThatCannotBeWrittenIsToldOnceAndTheCallGoesOn) {
  DoorBoard b;
  stocked(b);
  // Every line written to /dev/full fails, yet the errors hold the message only once, and both
  // stores land: 40 + 10 + 5 = 55 and adjust -15.
  DoorSession s(door_run(b, {"--log", "/dev/full"}));
  ASSERT_TRUE(s.to_menu());
  for (const char* amount : {"10", "5"}) {
    s.command("ST");
    ASSERT_TRUE(s.answer("[L32] ", amount));
    ASSERT_TRUE(s.caller.expect("[L34]"));
    ASSERT_TRUE(s.pause_to_menu());
  }
  EXPECT_EQ(s.quit(), 0);
  EXPECT_EQ(b.bank_now().time_balance, 55);
  EXPECT_EQ(b.minute_adjust_now(), -15);
  EXPECT_EQ(s.caller.errors(),
            "valtren: the log /dev/full: writing a line failed: No space left on device; lines "
            "may be missing from it\r\n");
}

// Two nodes writing one log at the same moment: every line whole, and each
// node's lines, read alone, follow its account from one to the next.
TEST(DoorLog, TwoDoorsAppendingToOneLogKeepWholeLines) {
  TempDir shared;
  const fs::path log = shared / "VALTREN.LOG";
  struct Node {
    DoorBoard board;
    std::unique_ptr<DoorSession> session;
  };
  std::vector<std::unique_ptr<Node>> nodes;
  for (int n = 1; n <= 2; ++n) {
    auto node = std::make_unique<Node>();
    // Distinct node numbers in each PCBOARD.SYS let the shared log's lines be split by their node
    // field.
    store(node->board.pcboard, pcboard_sys::node_number, static_cast<uint8_t>(n));
    stocked(node->board);
    node->session = std::make_unique<DoorSession>(door_run(node->board, {"--log", log.string()}));
    nodes.push_back(std::move(node));
  }
  for (auto& n : nodes) ASSERT_TRUE(n->session->to_menu());
  constexpr int rounds = 15;
  // Both nodes store before either withdraws, so their appends interleave. Each round nets +1
  // minute per node, so after 15 rounds each ends 40>55.
  for (int round = 0; round < rounds; ++round) {
    for (auto& n : nodes) n->session->command("ST");
    for (auto& n : nodes) ASSERT_TRUE(n->session->answer("[L32] ", "2"));
    for (auto& n : nodes) ASSERT_TRUE(n->session->caller.expect("[L34]"));
    for (auto& n : nodes) ASSERT_TRUE(n->session->pause_to_menu());
    for (auto& n : nodes) n->session->command("WT");
    for (auto& n : nodes) ASSERT_TRUE(n->session->answer("[L39] ", "1"));
    for (auto& n : nodes) ASSERT_TRUE(n->session->caller.expect("[L31] "));
  }
  for (auto& n : nodes) EXPECT_EQ(n->session->quit(), 0);

  bool ends_whole = false;
  const std::vector<LogLine> lines = read_log(log, &ends_whole);
  EXPECT_TRUE(ends_whole);
  // Pointers into lines stay valid because lines is not changed after it is read.
  std::map<std::string, std::vector<const LogLine*>> by_node;
  for (const LogLine& l : lines) {
    ASSERT_TRUE(l.whole) << l.text;
    by_node[l["node"]].push_back(&l);
  }
  ASSERT_EQ(by_node.size(), 2u);
  for (const auto& [node, mine] : by_node) {
    SCOPED_TRACE("node " + node);
    // For each node: one start line, a store and a withdrawal per round, and one end line, which
    // is 2 + 30 = 32.
    ASSERT_EQ(mine.size(), std::size_t(2 + 2 * rounds));
    EXPECT_EQ((*mine.front())["action"], "start");
    EXPECT_EQ((*mine.back())["action"], "end");
    EXPECT_EQ((*mine.back())["minutes"], "40>" + std::to_string(40 + rounds));
    std::string balance = "40";
    // Each transaction's balance before the '>' must equal the previous line's balance after it. A
    // lost or torn line from the other node would break the chain.
    for (std::size_t i = 1; i + 1 < mine.size(); ++i) {
      const std::string& minutes = (*mine[i])["minutes"];
      EXPECT_EQ(minutes.substr(0, minutes.find('>')), balance) << mine[i]->text;
      balance = minutes.substr(minutes.find('>') + 1);
      EXPECT_EQ((*mine[i])["status"], "ok");
    }
    EXPECT_EQ(balance, std::to_string(40 + rounds));
  }
}

}  // namespace
}  // namespace valtren::testing
