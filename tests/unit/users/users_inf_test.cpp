// USERS.INF: header and TPA directory, the door's entry, record offsets,
// the layout checks made before anything is written, and record transfer.
#include <gtest/gtest.h>

#include <functional>

#include "manager/users_inf.h"
#include "temp_dir.h"
#include "users_board.h"

namespace valtren {
namespace {

using testing::file_bytes;
using testing::TempDir;
using testing::TestBoard;
using testing::TpaApp;
using testing::write_file;

// The test board puts the door's entry second in the directory (index 1), at offset 60 in 130-byte
// records.
TEST(UsersInfHeader, ReadsCountSizeAndEntries) {
  TestBoard board = TestBoard::with_users(2);
  auto bytes = board.users_inf_bytes();
  // A fixed-extent span over the header bytes, so the loader sees exactly UsersInfHeader::size
  // bytes each time it is read.
  auto header = [&] { return std::span<const uint8_t, UsersInfHeader::size>(bytes.data(), UsersInfHeader::size); };
  UsersInfHeader h = load_users_inf_header(header());
  EXPECT_EQ(h.app_count, 2);
  EXPECT_EQ(h.record_size, 130u);
  TpaEntry e = load_tpa_entry(
      std::span<const uint8_t, TpaEntry::size>(bytes.data() + tpa_entry_offset(1), TpaEntry::size));
  EXPECT_EQ(e.app_name, "PCB-VALTREN");
  EXPECT_EQ(e.app_offset, 60u);
  EXPECT_EQ(user_record_offset(h, 0), board.record_offset(0));
  EXPECT_EQ(user_record_offset(h, 5), board.record_offset(5));
  // A count above 32767 stays positive.
  store(bytes, users_inf_header::app_count, 0x9002);
  EXPECT_EQ(load_users_inf_header(header()).app_count, 0x9002);
}

// Names must match as a whole, ignoring case, and with several matches the last wins:
// "Pcb-Valtren" at offset 2 beats the first entry at 1.
TEST(UsersInfHeader, DoorEntryIgnoresCaseAndTheLastOneWins) {
  struct Case {
    const char* why;
    std::vector<TpaEntry> entries;
    int64_t offset;  // -1: not found
  };
  std::vector<Case> cases = {
      {"no entries", {}, -1},
      {"exact name", {{"PCB-OTHER", 10}, {"PCB-VALTREN", 20}}, 20},
      {"lower case", {{"pcb-valtren", 30}}, 30},
      {"mixed case, several: last wins", {{"PCB-VALTREN", 1}, {"Pcb-Valtren", 2}, {"X", 3}}, 2},
      {"longer name is another application", {{"PCB-VALTREN2", 5}}, -1},
      {"shorter name is another application", {{"PCB-VALTRE", 5}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto found = find_door_entry(c.entries);
    EXPECT_EQ(found ? int64_t(found->app_offset) : -1, c.offset);
  }
}

// bend_board changes the test board before its bytes are made; bend_bytes edits those raw bytes
// afterwards.
struct OpenCase {
  const char* why;
  std::function<void(TestBoard&)> bend_board;
  std::function<void(std::vector<uint8_t>&)> bend_bytes;
  int64_t user_count;
  std::vector<std::string> message;  // empty: opens; else the exact lines
};

// With bank data ending exactly at 130 from offset 75, the bank record is 55 bytes, so 76 does not
// fit. In the lower-case case offset 200 would not fit, so opening means the later entry at 60 was
// taken. Dropping one byte leaves the 25th record incomplete: 24 records.
TEST(UsersInfOpen, FailuresGiveTheirMessageAndWriteNothing) {
  auto none = [](TestBoard&) {};
  auto keep = [](std::vector<uint8_t>&) {};
  std::vector<std::string> not_usable = {"", "Nothing was written to USERS.INF"};
  std::vector<OpenCase> cases = {
      {"a good file", none, keep, 25, {}},
      {"header cut short", none, [](auto& b) { b.resize(10); }, 25,
       {"Cannot read USERS.INF file"}},
      {"directory cut short", none, [](auto& b) { b.resize(tpa_entry_offset(1) + tpa_entry::size / 2); }, 25,
       {"Cannot read USERS.INF file"}},
      {"no door entry", [](TestBoard& t) { t.apps = {{"PCB-OTHER", 40}}; }, keep, 25,
       {"PCB-VALTREN not found in USERS.INF file", "Please install using PCBSM"}},
      {"empty directory", [](TestBoard& t) { t.apps = {}; }, keep, 25,
       {"PCB-VALTREN not found in USERS.INF file", "Please install using PCBSM"}},
      {"lower-case entry, last of two wins",
       [](TestBoard& t) { t.apps = {{"PCB-VALTREN", 200}, {"pcb-valtren", 60}}; }, keep, 25, {}},
      {"record smaller than the user part", [](TestBoard& t) { t.record_size = 32; }, keep, 25,
       {"USERS.INF records of 32 bytes are shorter than the 33-byte user part",
        "Nothing was written to USERS.INF"}},
      {"bank record past the end of the record",
       [](TestBoard& t) { t.apps = {{"PCB-VALTREN", 76}}; }, keep, 25,
       {"PCB-VALTREN data at offset 76 does not fit in USERS.INF records of 130 bytes",
        "Nothing was written to USERS.INF"}},
      {"bank record ending exactly at the end",
       [](TestBoard& t) { t.apps = {{"PCB-VALTREN", 75}}; }, keep, 25, {}},
      {"file holds fewer records than the user file has users", none,
       [](auto& b) { b.pop_back(); }, 25,
       {"USERS.INF holds 24 user records but the user file has 25 users",
        "Nothing was written to USERS.INF"}},
      {"more records than users is fine", none, keep, 20, {}},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    TestBoard board = TestBoard::with_users(25);
    c.bend_board(board);
    auto bytes = board.users_inf_bytes();
    // Failing or not, the file must still hold these same bytes after close, so neither the checks
    // nor a read writes anything.
    c.bend_bytes(bytes);
    write_file(dir / "USERS.INF", bytes);

    UsersInf inf;
    EXPECT_EQ(inf.open((dir / "USERS.INF").string(), c.user_count), c.message);
    if (c.message.empty()) {
      EXPECT_TRUE(inf.read_record(0));
      // The board gives record k a time balance of k + 1, so record 0 holds 1.
      EXPECT_EQ(inf.bank.time_balance, 1);
    }
    inf.close();
    EXPECT_EQ(file_bytes(dir / "USERS.INF"), bytes);
  }
}

TEST(UsersInfOpen, MissingFile) {
  TempDir dir;
  UsersInf inf;
  // open gives back the message lines, empty on success; a missing file adds the path with the
  // system's reason.
  EXPECT_EQ(inf.open((dir / "USERS.INF").string(), 3),
            (std::vector<std::string>{
                "Can't Open USERS.INF File",
                (dir / "USERS.INF").string() + ": opening for update: No such file or directory"}));
  // An empty path gives only the first line, and after a failed open neither reading nor writing a
  // record succeeds.
  EXPECT_EQ(inf.open("", 3), std::vector<std::string>{"Can't Open USERS.INF File"});
  EXPECT_FALSE(inf.read_record(0));
  EXPECT_FALSE(inf.write_current());
}

// Record 3 is the fourth, "USER 0004", with time balance 4 and bytes balance 4000. The expected
// file is the original with only the bank bytes at bank_offset(3) replaced, so the user part and
// every other record must stay as they were.
TEST(UsersInfRecords, WriteCurrentPutsTheBankRecordAtItsOffsetOnly) {
  TempDir dir;
  TestBoard board = TestBoard::with_users(25);
  auto before = board.users_inf_bytes();
  write_file(dir / "USERS.INF", before);
  UsersInf inf;
  ASSERT_TRUE(inf.open((dir / "USERS.INF").string(), 25).empty());

  ASSERT_TRUE(inf.read_record(3));
  EXPECT_EQ(std::string(inf.base_part.user_name.data(), 25), "USER 0004                ");
  EXPECT_EQ(inf.bank.time_balance, 4);
  EXPECT_EQ(inf.bank.bytes_balance, 4000);
  inf.bank.time_balance = -7;
  inf.bank.bytes_balance = 123456789;
  inf.bank.no_access = 1;
  ASSERT_TRUE(inf.write_current());

  auto after = file_bytes(dir / "USERS.INF");
  auto expected = before;
  BankBytes bank = store_bank_record(inf.bank);
  std::copy(bank.begin(), bank.end(), expected.begin() + long(board.bank_offset(3)));
  EXPECT_EQ(after, expected);
}

// USERS.INF cut short while the screen has it open (the host packing its
// files): the write-back finds the record gone, writes nothing, keeps the
// bank record in memory and says what happened.
TEST(UsersInfRecords, AWriteBackIntoARecordTheFileNoLongerHoldsWritesNothing) {
  // The write-back reads the record again before writing it; cutting the file inside record 4
  // makes that read fail.
  TempDir dir;
  TestBoard board = TestBoard::with_users(5);
  write_file(dir / "USERS.INF", board.users_inf_bytes());
  UsersInf inf;
  ASSERT_TRUE(inf.open((dir / "USERS.INF").string(), 5).empty());
  ASSERT_TRUE(inf.read_record(4));
  inf.bank.time_balance = 999;
  // The file now ends after the record's user part, before its bank record.
  std::filesystem::resize_file(dir / "USERS.INF", board.record_offset(4) + users_inf_base::size);
  const auto cut = file_bytes(dir / "USERS.INF");

  WriteBack written = inf.write_current();
  EXPECT_FALSE(written);
  EXPECT_EQ(written.failure,
            (std::vector<std::string>{
                "Cannot write the bank record of USER 0005 (record 5) to USERS.INF",
                (dir / "USERS.INF").string() +
                    ": reading the record before writing it: the file ends inside it",
                "Nothing was written; the record stays on screen as it is"}));
  // The edited balance and the current record survive the failure, and the file keeps its cut
  // bytes.
  EXPECT_EQ(inf.bank.time_balance, 999);
  EXPECT_EQ(inf.current_record(), 4);
  EXPECT_EQ(file_bytes(dir / "USERS.INF"), cut);
}

// With 5 records the valid indexes are 0-4, so 5 and -1 both fail. A failed read clears the
// current record to -1 and zeroes the bank record, and write_current then writes nothing even
// after the balance is changed again.
TEST(UsersInfRecords, NothingIsWrittenAfterAFailedRead) {
  TempDir dir;
  TestBoard board = TestBoard::with_users(5);
  auto before = board.users_inf_bytes();
  write_file(dir / "USERS.INF", before);
  UsersInf inf;
  ASSERT_TRUE(inf.open((dir / "USERS.INF").string(), 5).empty());
  ASSERT_TRUE(inf.read_record(4));
  inf.bank.time_balance = 999;
  for (int64_t k : {int64_t{5}, int64_t{-1}}) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(inf.read_record(k));
    EXPECT_EQ(inf.current_record(), -1);
    EXPECT_EQ(inf.bank.time_balance, 0);
    inf.bank.time_balance = 999;
    EXPECT_FALSE(inf.write_current());
  }
  EXPECT_EQ(file_bytes(dir / "USERS.INF"), before);
}

}  // namespace
}  // namespace valtren
