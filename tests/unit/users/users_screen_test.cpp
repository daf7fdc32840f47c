// The users screen driven key by key on a small board: what it shows, where
// each move goes, what reaches USERS.INF and when, and the failures that now
// return to the menu.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "manager/users_screen.h"
#include "platform/keys.h"
#include "snapshot_keyboard.h"
#include "temp_dir.h"
#include "users_board.h"

namespace valtren {
namespace {

using testing::file_bytes;
using testing::SnapshotKeyboard;
using testing::TempDir;
using testing::TestBoard;
using testing::write_file;
namespace k = keys;

// One manager with the users screen's board; the screen runs on run().
struct Session {
  // Members are built in declaration order, and each one takes the members above it: the keyboard
  // takes the screen, the kit takes both, and the state takes the kit. Reordering these lines
  // would hand a member one that is not yet built.
  CellScreen screen;
  SnapshotKeyboard keyboard{screen};
  WindowKit kit{screen, keyboard};
  ManagerState state{kit};

  // The directory array is zeroed before the copy, so the zeros left after the path end it as a
  // NUL-terminated string.
  explicit Session(const std::string& pcboard_dir) {
    kit.init();
    // A zero delay unit makes every timed pause in the kit take no time, so key-driven runs finish
    // at once.
    kit.set_delay_unit(std::chrono::microseconds(0));
    state.config.pcboard_dir.fill(0);
    std::copy(pcboard_dir.begin(), pcboard_dir.end(), state.config.pcboard_dir.begin());
  }
  // Runs the users screen until its keys run out or it fails; `failed` and `message` carry the
  // outcome back as the menu would get it.
  ScreenStatus run() { return browse_users(state); }
  // Uses at(), so asking for a snapshot that was never queued throws instead of reading past the
  // list.
  const SnapshotKeyboard::Shot& shot(std::size_t i) const { return keyboard.shots().at(i); }
};

// The record number and user name shown on row 2 of the window.
std::string record_number_shown(const SnapshotKeyboard::Shot& s) { return s.chars(3, 56, 5); }
// The name field is 25 cells wide, starting at column 15 of screen row 3.
std::string name_shown(const SnapshotKeyboard::Shot& s) { return s.chars(3, 15, 25); }

// For "BOB" this gives 22 blanks and then "BOB", which is how a NUL-ended short name appears.
// Callers pass at most 25 characters.
std::string right_aligned(const std::string& name) {
  return std::string(25 - name.size(), ' ') + name;
}

// The host pads its names with blanks, which "%25.25s" shows as they are.
std::string padded(const std::string& name) { return name + std::string(25 - name.size(), ' '); }

// Takes the file bytes by value and returns a copy with user k's bank record rewritten at its
// offset, so `before` stays the untouched baseline for later comparisons.
std::vector<uint8_t> with_bank(std::vector<uint8_t> inf, const TestBoard& board, std::size_t k,
                               const BankRecord& bank) {
  BankBytes bytes = store_bank_record(bank);
  std::copy(bytes.begin(), bytes.end(), inf.begin() + long(board.bank_offset(k)));
  return inf;
}

// Each test gets its own temporary directory. A test must change `board` first, then call
// write_board(), and only then open a Session, because the host files and the `before` bytes come
// from the board as it is at that call.
class UsersScreen : public ::testing::Test {
protected:
  TempDir dir;
  // Records hold "USER 0001" to "USER 0025". The time balance of each record equals its 1-based
  // number, as the move test expects.
  TestBoard board = TestBoard::with_users(25);
  std::string host;
  std::vector<uint8_t> before;

  // Rewrites every host file, so a test that loops can call it again to start each case from
  // unchanged files. `host` is the directory string the manager is given, and failure messages
  // join file names straight onto it.
  void write_board() {
    host = write_test_board(dir.path(), board);
    before = file_bytes(inf_path());
  }
  std::filesystem::path inf_path() const { return dir / "host" / "USERS.INF"; }
  std::vector<uint8_t> after() const { return file_bytes(inf_path()); }
};

TEST_F(UsersScreen, ShowsTheFixedTextAndTheFirstRecord) {
  // -12 checks a negative value in the 5-wide field, 1234567 a 9-wide byte count, and no_access 2
  // that any nonzero value shows as "Y".
  board.banks[0].time_balance = -12;
  board.banks[0].bytes_balance = 1234567;
  board.banks[0].no_access = 2;
  write_board();
  Session s(host);
  // The only queued step is a snapshot. Once the queue is empty the screen returns, and it must do
  // so without failing.
  s.keyboard.snapshot();
  EXPECT_FALSE(s.run().failed);
  const auto& shot = s.shot(0);

  // One piece of expected output: its place, its text, and the attribute of its first cell only.
  struct Text {
    int row, col;
    std::string text;
    uint8_t attr;
  };
  for (const Text& t : std::vector<Text>{
           {1, 21, " PCB-Valtren Users Info ", 0x0E},
           {3, 4, "User Name:", 0x0E},
           {3, 41, "Record Number:", 0x0E},
           {3, 62, "of", 0x0E},
           {3, 15, padded("USER 0001"), 0x07},
           {3, 56, "1    ", 0x07},
           {3, 66, "25", 0x07},
           {5, 3, "Date Time Stored  :", 0x0A},
           {6, 3, "Date Bytes Stored : ", 0x0A},
           {10, 3, "Balance of Time   : ", 0x0A},
           {14, 3, "Balance of Bytes  : ", 0x0A},
           {18, 3, "No Access to Door : ", 0x0A},
           {5, 46, " Alt B  -  Jump to Bottom Record", 0x0A},
           {6, 46, " Alt F  -  Find User Name", 0x0A},
           {7, 46, " Alt T  -  Jump to Top Record", 0x0A},
           {23, 2, "ESC=Exit  PgDn=Forwrd  PgUp=Backwrd  CtrlPgDn=Forwrd 20  CtrlPgUp=Backwrd 20",
            0x4E},
           {5, 23, "03-15-93", 0x1F},  // the field being edited
           {6, 23, "        ", 0x07},  // an empty date
           {10, 23, "  -12", 0x07},
           {14, 23, "  1234567", 0x07},
           {16, 23, "        0", 0x07},
           {18, 23, "Y", 0x07},
       }) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(shot.chars(t.row, t.col, int(t.text.size())), t.text);
    // Only the first cell's colour is checked. The text check covers the whole run of characters.
    EXPECT_EQ(shot.attr(t.row, t.col), t.attr);
  }
  // The window's frame: double lines in 0x01.
  EXPECT_EQ(shot.chars(0, 0, 2), "\xC9\xCD");
  EXPECT_EQ(shot.attr(0, 0), 0x01);
  // Leaving closes the window and writes nothing.
  EXPECT_EQ(s.screen.cell(0, 0).ch, ' ');
  EXPECT_EQ(after(), before);
}

TEST_F(UsersScreen, ShortNamesFollowedByNulsAreRightAligned) {
  write_board();
  auto inf = before;
  // Blanks the 25-byte name at the start of record 0 with NULs, so "BOB" is followed by zeros
  // rather than padding.
  std::fill_n(inf.begin() + long(board.record_offset(0)), 25, 0);
  std::copy_n("BOB", 3, inf.begin() + long(board.record_offset(0)));
  std::copy_n("ABCDEFGHIJKLMNOPQRSTUVWXY", 25, inf.begin() + long(board.record_offset(1)));
  write_file(inf_path(), inf);
  Session s(host);
  // Shot 0 shows record 1 and shot 1 shows record 2, after one PgDn.
  s.keyboard.snapshot().key(k::pgdn).snapshot();
  s.run();
  EXPECT_EQ(name_shown(s.shot(0)), right_aligned("BOB"));
  EXPECT_EQ(name_shown(s.shot(1)), "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

// Ctrl-PgDn and Ctrl-PgUp move 20 records, or beep and stay when fewer than 20 remain. From record
// 5, 5+20=25 is allowed; from record 6 the target would be 26, so it beeps. Alt-B followed by 4
// PgUps gives 25-4=21, and Ctrl-PgUp from there reaches 1.
TEST_F(UsersScreen, MovesAndTheirEdgesWith25Users) {
  struct Case {
    const char* why;
    std::vector<uint16_t> keys;
    int record;  // shown at the end, 1-based
    int bells;
  };
  auto times = [](uint16_t key, int n) { return std::vector<uint16_t>(std::size_t(n), key); };
  auto then = [](std::vector<uint16_t> a, std::vector<uint16_t> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<Case> cases = {
      {"PgUp on the first record beeps", {k::pgup}, 1, 1},
      {"PgDn on the last record beeps", {k::alt_b, k::pgdn}, 25, 1},
      {"PgDn twice and PgUp", {k::pgdn, k::pgdn, k::pgup}, 2, 0},
      {"Ctrl-PgDn from record 5 reaches 25", then(times(k::pgdn, 4), {k::ctrl_pgdn}), 25, 0},
      {"Ctrl-PgDn from record 6 beeps", then(times(k::pgdn, 5), {k::ctrl_pgdn}), 6, 1},
      {"Ctrl-PgUp from record 21 reaches 1", then(then({k::alt_b}, times(k::pgup, 4)), {k::ctrl_pgup}), 1, 0},
      {"Ctrl-PgUp from record 20 beeps", then(then({k::alt_b}, times(k::pgup, 5)), {k::ctrl_pgup}), 20, 1},
      {"Alt-T from the middle", then(times(k::pgdn, 7), {k::alt_t}), 1, 0},
      {"Alt-B on the last record stays", {k::alt_b, k::alt_b}, 25, 0},
      {"F2 and unused keys stay", {k::f2, k::left, k::ins}, 1, 0},
  };
  // The board is written once for all cases, because no case edits a field. The final file check
  // then shows that passing records rewrites them byte for byte.
  write_board();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Session s(host);
    // This first shot records the bell count before any key. Bells accumulate, so each case
    // compares the difference between the two shots.
    s.keyboard.snapshot();
    for (uint16_t key : c.keys) s.keyboard.key(key);
    s.keyboard.snapshot();
    EXPECT_FALSE(s.run().failed);
    const auto& end = s.shot(1);
    char number[16];
    // "%-5d" left-aligns the number in five cells, so 21 becomes "21   ", matching the record
    // number field.
    std::snprintf(number, sizeof number, "%-5d", c.record);
    EXPECT_EQ(record_number_shown(end), number);
    char name[16];
    std::snprintf(name, sizeof name, "USER %04d", c.record);
    EXPECT_EQ(name_shown(end), padded(name));
    EXPECT_EQ(int(end.bells - s.shot(0).bells), c.bells);
    // Every record passed was written back as it was read.
    EXPECT_EQ(after(), before);
  }
}

// Sets "Balance of Time" of the record on screen to 77.
void type_balance_77(SnapshotKeyboard& kb) {
  // Four Tabs from "Date Time Stored" reach "Balance of Time". Five Deletes empty its 5-wide field
  // before "77" is typed.
  kb.repeat(k::tab, 4).repeat(k::del, 5).type("77");
}

// Each move first stores the record on screen, then shows the new one. A move that beeps stores
// nothing, and the 77 stays on screen unsaved. Esc leaves without storing.
TEST_F(UsersScreen, TheRecordOnScreenIsWrittenBeforeEveryMove) {
  struct Case {
    const char* why;
    std::vector<uint16_t> to_start;
    uint16_t move;
    int edited;     // 0-based record whose balance becomes 77, -1: none
    int shown;      // 1-based record shown after the move
    bool still_on_screen = false;  // the edit stayed on screen without a move
  };
  std::vector<Case> cases = {
      {"PgDn", {}, k::pgdn, 0, 2},
      {"PgUp", {k::pgdn, k::pgdn}, k::pgup, 2, 2},
      {"Ctrl-PgDn", {}, k::ctrl_pgdn, 0, 21},
      {"Ctrl-PgUp", {k::alt_b}, k::ctrl_pgup, 24, 5},
      {"Alt-T on record 1 writes and reads it again", {}, k::alt_t, 0, 1},
      {"Alt-B on the last record writes and reads it again", {k::alt_b}, k::alt_b, 24, 25},
      {"Esc leaves the record unwritten", {k::pgdn}, k::esc, -1, 2},
      {"PgUp on the first record beeps and writes nothing", {}, k::pgup, -1, 1, true},
      {"Ctrl-PgDn without 20 records ahead writes nothing",
       {k::pgdn, k::pgdn, k::pgdn, k::pgdn, k::pgdn}, k::ctrl_pgdn, -1, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The board is rewritten on every pass because most cases change USERS.INF.
    write_board();
    Session s(host);
    for (uint16_t key : c.to_start) s.keyboard.key(key);
    type_balance_77(s.keyboard);
    s.keyboard.key(c.move).snapshot();
    s.run();
    auto expected = before;
    // The expected file is the baseline with only the edited user's time balance set to 77.
    if (c.edited >= 0) {
      BankRecord bank = board.banks[std::size_t(c.edited)];
      bank.time_balance = 77;
      expected = with_bank(before, board, std::size_t(c.edited), bank);
    }
    EXPECT_EQ(after(), expected);
    if (c.move != k::esc) {
      // The cursor stays on "Balance of Time" across the move.
      const auto& shot = s.shot(0);
      EXPECT_EQ(shot.attr(10, 23), 0x1F);
      char number[16];
      std::snprintf(number, sizeof number, "%-5d", c.shown);
      EXPECT_EQ(record_number_shown(shot), number);
      // 77 shows either when the move failed or when the record shown is the one just stored. For
      // example, Alt-T on record 1 stores it and reads it back.
      bool shows_77 = c.still_on_screen || c.shown - 1 == c.edited;
      // Otherwise the field shows the new record's own balance, which equals its number. For
      // example, Ctrl-PgDn shows "   21".
      EXPECT_EQ(shot.chars(10, 23, 5), shows_77 ? "   77" : [&] {
        char v[16];
        std::snprintf(v, sizeof v, "%5d", c.shown);
        return std::string(v);
      }());
    }
  }
}

// Each case reaches one field of record 1, clears it, types a value, and stores it with PgDn. Tab
// 11 wraps to the first field, and Shift-Tab from the first field lands on the last.
TEST_F(UsersScreen, EachFieldStoresItsTypedText) {
  struct Case {
    const char* why;
    int tabs;  // from "Date Time Stored"; negative: Shift-Tabs
    std::string typed;
    std::function<void(BankRecord&)> expect;
  };
  // Builds a zero-filled date text holding `t`, so a short date like "1-2" leaves zeros after it.
  auto date = [](const char* t) {
    DateText d{};
    std::copy_n(t, std::strlen(t), d.begin());
    return d;
  };
  // Numbers keep their low bits: 70000 is 0x11170, whose low 16 bits are 4464. Parsing stops at
  // the first non-digit, so " 42x9" stores 42, and "abc" stores 0.
  std::vector<Case> cases = {
      {"date upper-cased", 1, "ab-cd-ef", [&](BankRecord& b) { b.date_bytes_stored = date("AB-CD-EF"); }},
      {"short date", 3, "1-2", [&](BankRecord& b) { b.date_bytes_used = date("1-2"); }},
      {"wrap back to the first field", 11, "12-31-99", [&](BankRecord& b) { b.date_time_stored = date("12-31-99"); }},
      {"negative minutes", 4, "-5", [](BankRecord& b) { b.time_balance = -5; }},
      {"minutes keep their low 16 bits", 5, "70000", [](BankRecord& b) { b.time_stored_today = 4464; }},
      {"digits up to the first other character", 6, " 42x9", [](BankRecord& b) { b.time_used_today = 42; }},
      {"no digits is 0", 7, "abc", [](BankRecord& b) { b.bytes_balance = 0; }},
      {"bytes", 8, "-99999999", [](BankRecord& b) { b.bytes_stored_today = -99999999; }},
      {"bytes keep their low 32 bits", 9, "999999999", [](BankRecord& b) { b.bytes_used_today = 999999999; }},
      {"y bars the user", 10, "y", [](BankRecord& b) { b.no_access = 1; }},
      {"Shift-Tab from the first field reaches No Access", -1, "Y", [](BankRecord& b) { b.no_access = 1; }},
      {"anything else lets the user in", -1, "x", [](BankRecord& b) { b.no_access = 0; }},
  };
  // Starting with no_access at 1 makes the "x" case show the change to 0.
  board.banks[0].no_access = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write_board();
    Session s(host);
    // Nine Deletes empty even the widest, 9-character byte fields.
    s.keyboard.repeat(c.tabs >= 0 ? k::tab : k::shift_tab, std::abs(c.tabs))
        .repeat(k::del, 9)
        .type(c.typed)
        .key(k::pgdn);
    s.run();
    BankRecord expected = board.banks[0];
    c.expect(expected);
    EXPECT_EQ(after(), with_bank(before, board, 0, expected));
  }
}

// Ten Tabs visit every field without typing. Values too wide for their field must still be written
// back unchanged; only no_access is normalised, 2 becoming 1.
TEST_F(UsersScreen, NumbersWiderThanTheirFieldSurviveAPassThrough) {
  board.banks[0].time_balance = -20000;
  board.banks[0].bytes_balance = 1234567890;
  board.banks[0].bytes_used_today = -2147483647 - 1;
  board.banks[0].no_access = 2;  // shown "Y"; the manager writes 1 or 0
  write_board();
  {
    Session s(host);
    s.keyboard.repeat(k::tab, 10).key(k::pgdn);
    s.run();
  }
  BankRecord expected = board.banks[0];
  expected.no_access = 1;
  EXPECT_EQ(after(), with_bank(before, board, 0, expected));
  {
    // Typing over such a number still stores what was typed.
    Session s(host);
    // The bytes balance field holds the first nine characters of 1234567890. Typing "2" over its
    // first character therefore gives "223456789".
    s.keyboard.repeat(k::tab, 7).type("2").key(k::pgdn);
    s.run();
  }
  expected.bytes_balance = 223456789;
  EXPECT_EQ(after(), with_bank(before, board, 0, expected));
}

// Alt-F opens a name prompt. A confirmed search that finds the name stores the record on screen,
// then shows the match. A failed search beeps and stores nothing. Esc closes the prompt without
// searching.
TEST_F(UsersScreen, FindUserByName) {
  struct Case {
    const char* why;
    std::vector<uint16_t> to_start;
    std::string typed;
    uint16_t confirm;
    int shown;  // 1-based record shown afterwards
    int bells;
    bool written;  // the record on screen reached the file
  };
  std::vector<Case> cases = {
      {"found, typed in lower case", {}, "user 0013", k::enter, 13, 0, true},
      {"confirmed with Tab", {}, "USER 0020", k::tab, 20, 0, true},
      {"confirmed with PgDn", {k::pgdn}, "USER 0001", k::pgdn, 1, 0, true},
      {"not found beeps", {}, "USER 9999", k::enter, 1, 1, false},
      {"no index file for the letter beeps", {}, "ZED", k::enter, 1, 1, false},
      {"Esc does not search", {}, "USER 0013", k::esc, 1, 0, false},
  };
  write_board();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write_board();
    Session s(host);
    for (uint16_t key : c.to_start) s.keyboard.key(key);
    type_balance_77(s.keyboard);
    // Shot 0 is taken while the prompt is open, before any name is typed.
    s.keyboard.key(k::alt_f).snapshot().type(c.typed).key(c.confirm).snapshot();
    s.run();
    const auto& prompt = s.shot(0);
    EXPECT_EQ(prompt.chars(4, 5, 24), "Name of User To Locate: ");
    EXPECT_EQ(prompt.attr(4, 5), 0x4E);
    // Its window: columns 3 to 78, rows 2 to 7, single vertical and double
    // horizontal lines in 0x4F, a shadow in colour 7 below it, and the name
    // edited in 0x1F at column 25 of the inside.
    EXPECT_EQ(prompt.chars(2, 3, 2), "\xD5\xCD");
    EXPECT_EQ(prompt.chars(7, 77, 2), "\xCD\xBE");
    EXPECT_EQ(prompt.attr(2, 3), 0x4F);
    // The shadow falls on row 8, just below the window's bottom line on row 7.
    EXPECT_EQ(prompt.attr(8, 10), 0x07);
    EXPECT_EQ(prompt.attr(4, 29), 0x1F);
    // Columns 29 to 53 make the 25-cell name field.
    EXPECT_EQ(prompt.attr(4, 53), 0x1F);
    const auto& end = s.shot(1);
    char number[16];
    std::snprintf(number, sizeof number, "%-5d", c.shown);
    EXPECT_EQ(record_number_shown(end), number);
    EXPECT_EQ(int(end.bells - prompt.bells), c.bells);
    // Each PgDn in `to_start` moves one record, so the key count is the 0-based record on screen.
    std::size_t on_screen = c.to_start.size();
    BankRecord bank = board.banks[on_screen];
    bank.time_balance = 77;
    EXPECT_EQ(after(), c.written ? with_bank(before, board, on_screen, bank) : before);
    // The name is kept, upper-cased, for the next search.
    std::string kept(s.state.search_name.data());
    std::string upper = c.typed;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(kept.substr(0, upper.size()), upper);
  }
}

// The G index names record 26, past the 25 users, and record 0, before the first. Both must beep,
// stay on record 1 and leave the edited balance unwritten.
TEST_F(UsersScreen, IndexPointingOutsideTheUsersBeepsAndWritesNothing) {
  write_board();
  write_file(dir / "host" / "index" / "PCBNDX.G",
             TestBoard::index_entries({{"GHOST", 26}, {"GONE", 0}}));
  for (std::string name : {"GHOST", "GONE"}) {
    SCOPED_TRACE(name);
    Session s(host);
    s.keyboard.snapshot();
    type_balance_77(s.keyboard);
    s.keyboard.key(k::alt_f).type(name).key(k::enter).snapshot();
    s.run();
    EXPECT_EQ(s.shot(1).bells - s.shot(0).bells, 1u);
    EXPECT_EQ(record_number_shown(s.shot(1)), "1    ");
    EXPECT_EQ(after(), before);
  }
}

TEST_F(UsersScreen, FailuresReturnTheirMessageToTheMenu) {
  struct Case {
    const char* why;
    std::function<void(const std::filesystem::path& host)> bend;
    std::string message;  // "{host}" stands for the host directory
  };
  // Returns a step that writes USERS.INF from a changed copy of the board, leaving the fixture's
  // board as it was for later cases.
  auto inf_with = [this](std::function<void(TestBoard&)> change) {
    return [this, change](const std::filesystem::path& h) {
      TestBoard b = board;
      change(b);
      write_file(h / "USERS.INF", b.users_inf_bytes());
    };
  };
  // Users are 400 bytes each here. A 26-record USERS file outnumbers the 25 INF records, and 399
  // bytes hold no whole user. A 100-byte INF record cannot hold the bank data at offset 60.
  std::vector<Case> cases = {
      {"no PCBOARD.DAT", [](auto& h) { std::filesystem::remove(h / "PCBOARD.DAT"); },
       "Cannot open {host}PCBOARD.DAT file\n"
       "{host}PCBOARD.DAT: reading: No such file or directory"},
      {"no USERS.INF", [](auto& h) { std::filesystem::remove(h / "USERS.INF"); },
       "Can't Open USERS.INF File\n"
       "{host}USERS.INF: opening for update: No such file or directory"},
      {"USERS.INF header cut short", [](auto& h) { write_file(h / "USERS.INF", "short"); },
       "Cannot read USERS.INF file"},
      {"no door entry", inf_with([](TestBoard& b) { b.apps = {{"PCB-OTHER", 40}}; }),
       "PCB-VALTREN not found in USERS.INF file\nPlease install using PCBSM"},
      {"bank record outside the record", inf_with([](TestBoard& b) { b.record_size = 100; }),
       "PCB-VALTREN data at offset 60 does not fit in USERS.INF records of 100 bytes\n"
       "Nothing was written to USERS.INF"},
      {"fewer records than users",
       [](auto& h) { write_file(h / "USERS", std::string(26 * 400, 'u')); },
       "USERS.INF holds 25 user records but the user file has 26 users\n"
       "Nothing was written to USERS.INF"},
      {"no users", [](auto& h) { write_file(h / "USERS", std::string(399, 'u')); },
       "No users in the host user file {host}USERS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write_board();
    c.bend(dir / "host");
    // An empty baseline marks a case that removed USERS.INF, so there is no file to compare.
    auto inf_before = std::filesystem::exists(inf_path()) ? after() : std::vector<uint8_t>{};
    Session s(host);
    // Changing a config value lets the byte comparison below show the failure left the
    // configuration exactly as it was.
    s.state.config.security_levels[3] = 77;
    ConfigRecord config = s.state.config;
    // These keys would edit and store record 1 if the screen opened, so an unchanged file proves
    // none were taken.
    s.keyboard.repeat(k::tab, 4).type("5").key(k::pgdn);
    ScreenStatus status = s.run();
    EXPECT_TRUE(status.failed);
    std::string message = c.message;
    // Replaces every "{host}" with the host directory string.
    for (auto at = message.find("{host}"); at != std::string::npos; at = message.find("{host}"))
      message.replace(at, 6, host);
    EXPECT_EQ(status.message, message);
    // The records are compared in their stored byte form rather than field by field.
    EXPECT_EQ(store_config_record(s.state.config), store_config_record(config));
    // The screen's window is gone and no key was taken.
    EXPECT_EQ(s.screen.cell(0, 0).ch, ' ');
    if (!inf_before.empty()) {
      EXPECT_EQ(after(), inf_before);
    }
  }
}

}  // namespace
}  // namespace valtren
