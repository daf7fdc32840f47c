// The users screen on boards laid out by the sample generator: edits reach
// USERS.INF at the right offset only when the sysop moves on, the edges of
// paging, the name search in small and large indexes, DOS paths through the
// drive map, and the failures that now return to the menu.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "manager/name_search.h"
#include "manager/users_screen.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "sample_board.h"
#include "snapshot_keyboard.h"
#include "temp_dir.h"
#include "users_board.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
namespace k = keys;
using testing::file_bytes;
using testing::SnapshotKeyboard;
using testing::SampleBoard;
using testing::TempDir;
using testing::write_file;

// The board's configuration as the manager would load it, with the board's
// drive map in place for the C:\HOST\ paths it and PCBOARD.DAT hold.
ConfigRecord sample_config(const SampleBoard& board) {
  // The drive map is set before the record is loaded, and it stays in force after this returns;
  // the DOS-path test replaces it with its own map and then resets it to an empty DriveMap.
  set_drive_map(board.drives());
  return load_config_record(file_bytes(board.cfg()));
}

// Takes the file by value and returns the changed copy. k is the zero-based index of the user
// whose bank record gets `minutes`, so record 3 on screen is k = 2.
std::vector<uint8_t> with_time_balance(std::vector<uint8_t> inf, int64_t k, int16_t minutes) {
  store(std::span(inf).subspan(testing::door_bank_offset(inf, k)), bank_fields::time_balance,
        minutes);
  return inf;
}

// Members are built in declaration order, each from the one before: screen, keyboard on the
// screen, kit on both, state on the kit. Reordering them would hand a constructor an unbuilt
// member.
struct Session {
  CellScreen screen;
  SnapshotKeyboard keyboard{screen};
  WindowKit kit{screen, keyboard};
  ManagerState state{kit};

  explicit Session(const ConfigRecord& config) {
    kit.init();
    // A zero delay unit lets screens that pause run without waiting.
    kit.set_delay_unit(std::chrono::microseconds(0));
    state.config = config;
  }
  ScreenStatus run() { return browse_users(state); }
  // at() throws when fewer snapshots were taken than `i`, so a missing snapshot fails the test
  // rather than reading past the list.
  const SnapshotKeyboard::Shot& shot(std::size_t i) const { return keyboard.shots().at(i); }
};

// Row 3, column 56, six columns wide. number_text pads to the same width, so 3 compares as "3"
// followed by five spaces.
std::string record_number_shown(const SnapshotKeyboard::Shot& s) { return s.chars(3, 56, 6); }
std::string name_shown(const SnapshotKeyboard::Shot& s) { return s.chars(3, 15, 25); }
std::string number_text(int64_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%-6lld", static_cast<long long>(n));
  return buf;
}

// Four Tabs reach the balance field and five Deletes clear it, so this assumes the field holds at
// most five characters before the new text is typed.
void set_balance(SnapshotKeyboard& kb, const std::string& minutes) {
  kb.repeat(k::tab, 4).repeat(k::del, 5).type(minutes);
}

// Two PgDn keys move from record 1 to record 3. The balance is edited there, and the third PgDn
// both writes it and shows record 4.
TEST(UsersOnSampleBoard, BalanceReachesUsersInfOnPgDnAtItsOffset) {
  SampleBoard board(25);
  auto before = file_bytes(board.inf());
  // The generator's stated layout: behind the header and two directory
  // entries, the base part and the other application's record, which the
  // first entry sizes.
  const auto first_entry = std::span(before).subspan(tpa_entry_offset(0), tpa_entry::size);
  // The first directory entry sizes the other application's record at 40 bytes. The bank record
  // therefore starts at the third entry's offset plus the base part plus 40.
  ASSERT_EQ(load(first_entry, tpa_entry::app_record_size), 40);
  ASSERT_EQ(testing::door_bank_offset(before, 0),
            tpa_entry_offset(2) + users_inf_base::size + load(first_entry, tpa_entry::app_record_size));
  Session s(sample_config(board));
  s.keyboard.key(k::pgdn).key(k::pgdn);
  set_balance(s.keyboard, "-321");
  s.keyboard.snapshot().key(k::pgdn).snapshot();
  EXPECT_FALSE(s.run().failed);
  EXPECT_EQ(record_number_shown(s.shot(0)), number_text(3));
  EXPECT_EQ(name_shown(s.shot(0)), "DANA SCHAEFER            ");
  // Not written while it is on screen; written before record 4 shows.
  EXPECT_EQ(record_number_shown(s.shot(1)), number_text(4));
  // Record 3 is index 2, and every byte outside its time balance must be unchanged.
  EXPECT_EQ(file_bytes(board.inf()), with_time_balance(before, 2, -321));
}

// The balance is edited on record 2, Enter is pressed and a second field is edited, then Esc.
// Because the file is unchanged, neither Enter nor Esc writes the record on screen.
TEST(UsersOnSampleBoard, EscDiscardsTheRecordOnScreen) {
  SampleBoard board(25);
  auto before = file_bytes(board.inf());
  Session s(sample_config(board));
  s.keyboard.key(k::pgdn);
  set_balance(s.keyboard, "999");
  s.keyboard.key(k::enter).repeat(k::del, 9).type("12345").key(k::esc);
  EXPECT_FALSE(s.run().failed);
  EXPECT_EQ(file_bytes(board.inf()), before);
}

// Ctrl-PgDn/PgUp jump 20 records only when the target stays inside 1..25. From 5, 5 + 20 = 25 is
// reached; from 6, 26 is out of range, so the screen stays on 6 and beeps once. Alt-B (record 25)
// and four PgUp give 21, and 21 - 20 = 1 is reached; one more PgUp gives 20, and 0 beeps.
TEST(UsersOnSampleBoard, TwentyRecordJumpsWith25Users) {
  SampleBoard board(25);
  auto before = file_bytes(board.inf());
  struct Case {
    const char* why;
    std::vector<uint16_t> keys;
    int shown;
    uint64_t bells;
  };
  std::vector<Case> cases = {
      {"Ctrl-PgDn from record 5 reaches 25", {k::pgdn, k::pgdn, k::pgdn, k::pgdn, k::ctrl_pgdn}, 25, 0},
      {"Ctrl-PgDn from record 6 beeps", {k::pgdn, k::pgdn, k::pgdn, k::pgdn, k::pgdn, k::ctrl_pgdn}, 6, 1},
      {"Ctrl-PgUp from record 21 reaches 1", {k::alt_b, k::pgup, k::pgup, k::pgup, k::pgup, k::ctrl_pgup}, 1, 0},
      {"Ctrl-PgUp from record 20 beeps", {k::alt_b, k::pgup, k::pgup, k::pgup, k::pgup, k::pgup, k::ctrl_pgup}, 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case starts a fresh Session on the same board, so a write from one case would also show
    // up in the next case's file comparison.
    Session s(sample_config(board));
    s.keyboard.snapshot();
    for (uint16_t key : c.keys) s.keyboard.key(key);
    s.keyboard.snapshot();
    s.run();
    EXPECT_EQ(record_number_shown(s.shot(1)), number_text(c.shown));
    // Bells are cumulative, so the count for the keys is the difference between the two snapshots.
    EXPECT_EQ(s.shot(1).bells - s.shot(0).bells, c.bells);
    EXPECT_EQ(file_bytes(board.inf()), before);
  }
}

using IndexEnd = testing::IndexedName;

// The first and last entries of the largest index file of the board.
std::pair<IndexEnd, IndexEnd> ends_of_largest_index(const fs::path& host, uint64_t* size) {
  // Scans PCBNDX.A through PCBNDX.Z and keeps the largest file, with its size in *size. Because
  // the comparison is strict, a tie keeps the earlier letter.
  fs::path largest;
  *size = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    fs::path p = host / (std::string("PCBNDX.") + letter);
    if (fs::exists(p) && fs::file_size(p) > *size) *size = fs::file_size(p), largest = p;
  }
  auto bytes = file_bytes(largest);
  // The last entry is at count - 1.
  return {testing::index_entry_at(bytes, 0),
          testing::index_entry_at(bytes, testing::index_entry_count(bytes) - 1)};
}

TEST(UsersOnSampleBoard, FindUserInASmallIndex) {
  SampleBoard board(25);
  auto before = file_bytes(board.inf());
  struct Case {
    const char* why;
    std::string typed;
    int shown;
    uint64_t bells;
  };
  // "dana schaefer" in lower case still finds record 3. A name that is absent leaves record 1 on
  // screen and beeps once, as does a name whose letter's index file is empty.
  for (const Case& c : std::vector<Case>{{"found", "dana schaefer", 3, 0},
                                         {"not found", "DANA SCHAEFEX", 1, 1},
                                         {"empty index file", "ZZ TOP", 1, 1}}) {
    SCOPED_TRACE(c.why);
    Session s(sample_config(board));
    s.keyboard.snapshot().key(k::alt_f).type(c.typed).key(k::enter).snapshot();
    s.run();
    EXPECT_EQ(record_number_shown(s.shot(1)), number_text(c.shown));
    EXPECT_EQ(s.shot(1).bells - s.shot(0).bells, c.bells);
    EXPECT_EQ(file_bytes(board.inf()), before);
  }
}

TEST(UsersOnSampleBoard, FindFirstAndLastOfALargeIndexOnDisk) {
  SampleBoard board(60000);
  uint64_t size = 0;
  auto [first, last] = ends_of_largest_index(board.host(), &size);
  // The index must exceed the in-memory limit so the lookup reads from disk. The first entry then
  // costs one read and the last costs two.
  ASSERT_GT(size, index_in_memory_limit);
  struct Case {
    const char* why;
    IndexEnd entry;
    int reads;
  };
  for (const Case& c : {Case{"first entry on the first read", first, 1},
                        Case{"last entry on the second read", last, 2}}) {
    SCOPED_TRACE(c.why);
    std::string name = c.entry.name;
    // The host directory is passed with a trailing slash.
    NameLookup lookup = look_up_user_name(board.host().string() + "/", name);
    EXPECT_FALSE(lookup.in_memory);
    EXPECT_EQ(lookup.disk_reads, c.reads);
    EXPECT_EQ(lookup.record_number, c.entry.record);

    Session s(sample_config(board));
    s.keyboard.key(k::alt_f).type(c.entry.name).key(k::enter).snapshot();
    s.run();
    EXPECT_EQ(record_number_shown(s.shot(0)), number_text(c.entry.record));
    // The name field is padded to 25 columns, so only its first name.size() characters are
    // compared.
    EXPECT_EQ(name_shown(s.shot(0)).substr(0, c.entry.name.size()), c.entry.name);
  }
}

TEST(UsersOnSampleBoard, UsersPastRecord32767AreFoundAndWritten) {
  SampleBoard board(40000);
  // Some name filed with a record number above 32767.
  IndexEnd high{};
  // The outer condition ends the scan once a match is stored, because `break` leaves only the
  // inner loop.
  for (char letter = 'A'; letter <= 'Z' && high.record == 0; ++letter) {
    auto bytes = file_bytes(board.host() / (std::string("PCBNDX.") + letter));
    for (std::size_t i = 0; i < testing::index_entry_count(bytes); ++i)
      if (testing::index_entry_at(bytes, i).record > 32767) {
        high = testing::index_entry_at(bytes, i);
        break;
      }
  }
  // 32767 is the largest value a signed 16-bit number holds; the test needs a record number above
  // it.
  ASSERT_GT(high.record, 32767);
  auto before = file_bytes(board.inf());
  Session s(sample_config(board));
  s.keyboard.key(k::alt_f).type(high.name).key(k::enter).snapshot();
  set_balance(s.keyboard, "4242");
  s.keyboard.key(k::pgup).snapshot();
  s.run();
  EXPECT_EQ(record_number_shown(s.shot(0)), number_text(high.record));
  EXPECT_EQ(record_number_shown(s.shot(1)), number_text(high.record - 1));
  // The edit was made on record high.record, whose zero-based index is high.record - 1. PgUp
  // writes it before the previous record shows.
  EXPECT_EQ(file_bytes(board.inf()), with_time_balance(before, high.record - 1, 4242));
}

TEST(UsersOnSampleBoard, SixDigitRecordNumbersShowWholeAndAreCoveredAfterwards) {
  SampleBoard board(100000);
  Session s(sample_config(board));
  s.keyboard.key(k::alt_b).snapshot().key(k::alt_t).snapshot();
  s.run();
  // A six-digit number fills the field with no gap before "of". After Alt-T, record 1 pads with
  // spaces, so none of the longer number is left behind.
  EXPECT_EQ(s.shot(0).chars(3, 41, 31), "Record Number: 100000of  100000");
  EXPECT_EQ(s.shot(1).chars(3, 41, 31), "Record Number: 1     of  100000");
}

TEST(UsersOnSampleBoard, DosPathsWorkThroughTheDriveMap) {
  SampleBoard board(25);
  // The host as the sysop's DOS board names it: C:\PCB\ in capitals, the
  // files on disk in any case.
  fs::path c_drive = board.dir / "c";
  // The host directory is moved to c/pcb, and USERS.INF is renamed in lower case, so the
  // capitalised DOS name must still find it.
  fs::create_directories(c_drive);
  fs::rename(board.host(), c_drive / "pcb");
  fs::rename(c_drive / "pcb" / "USERS.INF", c_drive / "pcb" / "users.inf");
  std::string dat;
  {
    std::ifstream in(c_drive / "pcb" / "PCBOARD.DAT", std::ios::binary);
    std::string line;
    // getline strips only the LF. Each kept line still ends in CR, so the replacement lines end in
    // CR too and the file keeps its CR LF endings.
    for (int n = 1; std::getline(in, line); ++n) {
      if (n == 28) line = "C:\\PCB\\\r";
      if (n == 29) line = "C:\\PCB\\USERS\r";
      if (n == 180) line = "C:\\PCB\\USERS.INF\r";
      dat += line + "\n";
    }
  }
  write_file(c_drive / "pcb" / "PCBOARD.DAT", dat);
  auto before = file_bytes(c_drive / "pcb" / "users.inf");

  // The config is loaded through the board's map. The map is then replaced with C: mapped to
  // c_drive, and pcboard_dir is zero-filled first so none of the old path's tail remains after the
  // shorter DOS path.
  ConfigRecord config = sample_config(board);
  DriveMap drives;
  drives.set('C', c_drive);
  set_drive_map(drives);
  config.pcboard_dir.fill(0);
  std::string dir = "C:\\PCB\\";
  std::copy(dir.begin(), dir.end(), config.pcboard_dir.begin());
  Session s(config);
  s.keyboard.key(k::alt_f).type("DANA SCHAEFER").key(k::enter);
  set_balance(s.keyboard, "55");
  s.keyboard.key(k::alt_t).snapshot();
  ScreenStatus status = s.run();
  // Resets the map so later tests do not resolve C: into this test's directory.
  set_drive_map(DriveMap{});

  EXPECT_FALSE(status.failed) << status.message;
  EXPECT_EQ(record_number_shown(s.shot(0)), number_text(1));
  EXPECT_EQ(s.state.user_count, 25);
  // DANA SCHAEFER is record 3 (index 2). The balance is written when Alt-T leaves that record,
  // which is why record 1 shows in the snapshot.
  EXPECT_EQ(file_bytes(c_drive / "pcb" / "users.inf"), with_time_balance(before, 2, 55));
}

TEST(UsersOnSampleBoard, FailuresComeBackAsMessagesAndWriteNothing) {
  struct Case {
    const char* why;
    std::function<void(const fs::path& host)> bend;
    std::string message;
  };
  // Returns a step that overwrites USERS.INF with `bytes` starting at byte `at`.
  auto patch = [](std::size_t at, std::vector<uint8_t> bytes) {
    return [at, bytes](const fs::path& host) {
      auto inf = file_bytes(host / "USERS.INF");
      std::copy(bytes.begin(), bytes.end(), inf.begin() + long(at));
      write_file(host / "USERS.INF", inf);
    };
  };
  std::vector<Case> cases = {
      {"PCBOARD.DAT missing", [](auto& h) { fs::remove(h / "PCBOARD.DAT"); },
       "Cannot open C:\\HOST\\PCBOARD.DAT file\n"
       "{host}PCBOARD.DAT: reading: No such file or directory"},
      {"USERS.INF missing", [](auto& h) { fs::remove(h / "USERS.INF"); },
       "Can't Open USERS.INF File\n"
       "{host}USERS.INF: opening for update: No such file or directory"},
      {"USERS.INF unreadable (a directory)",
       [](auto& h) { fs::remove(h / "USERS.INF"); fs::create_directory(h / "USERS.INF"); },
       "Can't Open USERS.INF File\n{host}USERS.INF: opening for update: Is a directory"},
      {"directory cut short", [](auto& h) { fs::resize_file(h / "USERS.INF", 40); },
       "Cannot read USERS.INF file"},
      {"no PCB-VALTREN entry", patch(16 + 34, {'P', 'C', 'B', '-', 'X'}),
       "PCB-VALTREN not found in USERS.INF file\nPlease install using PCBSM"},
      {"record size below 33", patch(12, {32, 0, 0, 0}),
       "USERS.INF records of 32 bytes are shorter than the 33-byte user part\n"
       "Nothing was written to USERS.INF"},
      {"bank record outside the record", patch(16 + 34 + 30, {74, 0, 0, 0}),
       "PCB-VALTREN data at offset 74 does not fit in USERS.INF records of 128 bytes\n"
       "Nothing was written to USERS.INF"},
      {"USERS.INF shorter than its records",
       [](auto& h) { fs::resize_file(h / "USERS.INF", fs::file_size(h / "USERS.INF") - 1); },
       "USERS.INF holds 24 user records but the user file has 25 users\n"
       "Nothing was written to USERS.INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SampleBoard board(25);
    c.bend(board.host());
    std::vector<uint8_t> inf_before;
    // For the missing file and the directory case nothing is read, so the file comparison is
    // skipped.
    if (fs::is_regular_file(board.inf())) inf_before = file_bytes(board.inf());
    ConfigRecord config = sample_config(board);
    Session s(config);
    set_balance(s.keyboard, "1");
    s.keyboard.key(k::pgdn);
    ScreenStatus status = s.run();
    std::string message = c.message;
    // "{host}" in the expected text stands for the board's host path plus a slash, filled in once
    // the board exists.
    for (auto at = message.find("{host}"); at != std::string::npos; at = message.find("{host}"))
      message.replace(at, 6, board.host().string() + "/");
    EXPECT_TRUE(status.failed);
    EXPECT_EQ(status.message, message);
    // Comparing the stored bytes shows that a failed users screen leaves every configuration field
    // as it was.
    EXPECT_EQ(store_config_record(s.state.config), store_config_record(config));
    if (!inf_before.empty()) {
      EXPECT_EQ(file_bytes(board.inf()), inf_before);
    }
  }
}

}  // namespace
}  // namespace valtren
