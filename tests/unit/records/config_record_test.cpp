// VALTREN.CFG in both layouts: every field at its documented offset, signed
// values and unaligned 32-bit entries, and bytes a program does not use
// written back as they were read.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "records/config_record.h"

namespace valtren {
namespace {

using Bytes = std::vector<uint8_t>;

// One field of the 3,409-byte record (3,315 bytes of rows plus a 94-byte directory); value is
// int64_t so that one column holds 8-, 16- and 32-bit values, signed or not.
struct FieldCase {
  const char* name;
  std::size_t offset;
  Bytes bytes;  // what the field holds at that offset
  std::function<void(ConfigRecord&)> set;
  std::function<int64_t(const ConfigRecord&)> get;
  int64_t value;
};

// Offsets follow from five tables of 255 rows laid end to end: 255 level bytes at 0, two-byte
// minute rows from 255 and 765, four-byte byte rows from 1275 and 2295, then the directory at
// 3315. For example, minutes-per-day row 254 is 255 + 2 × 254 = 763.
std::vector<FieldCase> config_fields() {
  return {
      {"level row 0", 0, {10}, [](auto& r) { r.security_levels[0] = 10; },
       [](auto& r) { return r.security_levels[0]; }, 10},
      {"level row 254", 254, {255}, [](auto& r) { r.security_levels[254] = 255; },
       [](auto& r) { return r.security_levels[254]; }, 255},
      {"minutes per day row 0, odd offset, negative", 255, {0xFE, 0xFF},
       [](auto& r) { r.max_minutes_per_day[0] = -2; },
       [](auto& r) { return r.max_minutes_per_day[0]; }, -2},
      {"minutes per day row 254", 763, {0x34, 0x12},
       [](auto& r) { r.max_minutes_per_day[254] = 0x1234; },
       [](auto& r) { return r.max_minutes_per_day[254]; }, 0x1234},
      {"minutes to store row 1, most negative", 767, {0x00, 0x80},
       [](auto& r) { r.max_minutes_to_store[1] = INT16_MIN; },
       [](auto& r) { return r.max_minutes_to_store[1]; }, INT16_MIN},
      {"minutes to store row 254", 1273, {0xFF, 0x7F},
       [](auto& r) { r.max_minutes_to_store[254] = INT16_MAX; },
       [](auto& r) { return r.max_minutes_to_store[254]; }, INT16_MAX},
      {"bytes per day row 0, odd offset, -1", 1275, {0xFF, 0xFF, 0xFF, 0xFF},
       [](auto& r) { r.max_bytes_per_day[0] = -1; },
       [](auto& r) { return r.max_bytes_per_day[0]; }, -1},
      {"bytes per day row 254", 2291, {0x04, 0x03, 0x02, 0x01},
       [](auto& r) { r.max_bytes_per_day[254] = 0x01020304; },
       [](auto& r) { return r.max_bytes_per_day[254]; }, 0x01020304},
      {"bytes to store row 3, most negative", 2307, {0x00, 0x00, 0x00, 0x80},
       [](auto& r) { r.max_bytes_to_store[3] = INT32_MIN; },
       [](auto& r) { return r.max_bytes_to_store[3]; }, INT32_MIN},
      {"bytes to store row 254", 3311, {0x40, 0x42, 0x0F, 0x00},
       [](auto& r) { r.max_bytes_to_store[254] = 1000000; },
       [](auto& r) { return r.max_bytes_to_store[254]; }, 1000000},
      {"host directory", 3315, {'C', ':', '\\', 'P', 'C', 'B', '\\', 0},
       [](auto& r) { r = default_config_record(); },
       [](auto& r) { return int64_t(pcboard_dir_text(r) == "C:\\PCB\\"); }, 1},
  };
}

// Each field is stored alone, read back through get, and stored again, so the offset, the sign and
// the round trip are all checked.
TEST(ConfigRecord, EachFieldLiesAtItsOffsetAndReadsBack) {
  for (const FieldCase& c : config_fields()) {
    SCOPED_TRACE(c.name);
    ConfigRecord r;
    c.set(r);
    // The directory case sets the whole record from default_config_record, so it also expects
    // every byte outside the directory to be zero.
    ConfigBytes stored = store_config_record(r);

    Bytes expected(ConfigRecord::size, 0);
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.offset);
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), expected);

    ConfigRecord loaded = load_config_record(stored);
    EXPECT_EQ(c.get(loaded), c.value);
    // A reload must store the same bytes, not just give back the one field.
    EXPECT_EQ(store_config_record(loaded), stored);
  }
}

// The 3,409 random bytes cover all five tables and the directory.
TEST(ConfigRecord, EveryByteOfAReadFileIsWrittenBackUnchanged) {
  // Includes whatever follows the directory's terminating zero.
  std::mt19937 random(1993);
  Bytes file(ConfigRecord::size);
  for (auto& b : file) b = uint8_t(random());
  // Ends the directory text after 7 bytes, so the random bytes behind that zero must still come
  // back.
  file[valtren::config_fields.pcboard_dir.offset + 7] = 0;
  // load_config_record takes a byte vector here; it is given an array elsewhere, and an empty
  // vector in the short-file test.
  ConfigBytes again = store_config_record(load_config_record(file));
  EXPECT_EQ(Bytes(again.begin(), again.end()), file);
}

// The old layout is 228 bytes (15 level rows, four tables of 15 rows, a 33-byte directory). Read
// as the new layout, those bytes land at the same offsets, so they fill only
// security_levels[0..227].
TEST(ConfigRecord, ShortFileIsTheStartOfARecord) {
  // A 228-byte file read by the door or the manager: the rest reads as zero.
  Bytes file(OldConfigRecord::size, 0x11);
  ConfigRecord r = load_config_record(file);
  EXPECT_EQ(r.security_levels[227], 0x11);
  EXPECT_EQ(r.security_levels[228], 0);
  // max_minutes_per_day starts at 255, past the 228 bytes read, so it reads as zero.
  EXPECT_EQ(r.max_minutes_per_day[0], 0);
  ConfigBytes stored = store_config_record(r);
  const auto old_size = static_cast<std::ptrdiff_t>(OldConfigRecord::size);
  // Storing gives the 228 file bytes back at the front and zeros for the remaining 3,181 bytes.
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + old_size), file);
  EXPECT_EQ(Bytes(stored.begin() + old_size, stored.end()),
            Bytes(ConfigRecord::size - OldConfigRecord::size, 0));

  // An empty file reads as a record of all zeros, which stores as all zeros.
  ConfigRecord empty = load_config_record(Bytes{});
  EXPECT_EQ(store_config_record(empty), ConfigBytes{});
}

TEST(ConfigRecord, DefaultIsAllRowsZeroAndThePcbDirectory) {
  ConfigRecord r = default_config_record();
  ConfigBytes stored = store_config_record(r);
  const std::size_t dir_at = valtren::config_fields.pcboard_dir.offset;
  // The long casts turn the unsigned offset into the signed type iterator arithmetic uses.
  std::string tail(stored.begin() + long(dir_at), stored.end());
  // The directory field is "C:\PCB\" followed by zeros to its full 94 bytes; nothing follows the
  // field in the record.
  EXPECT_EQ(tail, std::string("C:\\PCB\\") + std::string(ConfigRecord::dir_size - 7, '\0'));
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + long(dir_at)), Bytes(dir_at, 0));
}

// find_config_row returns the index of the first row whose level matches, or -1 when none does.
TEST(ConfigRecord, FirstMatchingRowWins) {
  ConfigRecord r = default_config_record();
  r.security_levels[3] = 50;
  r.security_levels[7] = 50;
  r.security_levels[254] = 255;
  EXPECT_EQ(find_config_row(r, 50), 3);
  EXPECT_EQ(find_config_row(r, 255), 254);
  // In a default record every row is level 0, so level 0 finds row 0.
  EXPECT_EQ(find_config_row(r, 0), 0);  // unused rows are level 0
  EXPECT_EQ(find_config_row(r, 77), -1);
  r.security_levels.fill(1);
  // After every level is set to 1, level 0 matches nothing.
  EXPECT_EQ(find_config_row(r, 0), -1);
}

// With no zero anywhere in the field, pcboard_dir_text returns all 94 bytes.
TEST(ConfigRecord, DirectoryWithoutTerminatorIsTheWholeField) {
  ConfigRecord r;
  r.pcboard_dir.fill('X');
  EXPECT_EQ(pcboard_dir_text(r), std::string(94, 'X'));
}

// Only loading is checked for the old layout, so there is no set column.
struct OldFieldCase {
  const char* name;
  std::size_t offset;
  Bytes bytes;
  std::function<int64_t(const OldConfigRecord&)> get;
  int64_t value;
};

// Old layout: 15 level bytes at 0, minute rows from 15 and 45, byte rows from 75 and 135,
// directory 195..227. Row 14 of bytes per day is 75 + 4 × 14 = 131; bytes 9C FF read as -100.
TEST(OldConfigRecord, EachFieldIsReadFromItsOffset) {
  const std::vector<OldFieldCase> cases = {
      {"level row 0", 0, {10}, [](auto& r) { return r.security_levels[0]; }, 10},
      {"level row 14", 14, {200}, [](auto& r) { return r.security_levels[14]; }, 200},
      {"minutes per day row 0, odd offset", 15, {0x9C, 0xFF},
       [](auto& r) { return r.max_minutes_per_day[0]; }, -100},
      {"minutes per day row 14", 43, {0x78, 0x00},
       [](auto& r) { return r.max_minutes_per_day[14]; }, 120},
      {"minutes to store row 0", 45, {0x2C, 0x01},
       [](auto& r) { return r.max_minutes_to_store[0]; }, 300},
      {"minutes to store row 14", 73, {0xFF, 0xFF},
       [](auto& r) { return r.max_minutes_to_store[14]; }, -1},
      {"bytes per day row 0, odd offset", 75, {0x00, 0x00, 0x10, 0x00},
       [](auto& r) { return r.max_bytes_per_day[0]; }, 0x100000},
      {"bytes per day row 14", 131, {0xFE, 0xFF, 0xFF, 0xFF},
       [](auto& r) { return r.max_bytes_per_day[14]; }, -2},
      {"bytes to store row 0", 135, {0x01, 0x02, 0x03, 0x04},
       [](auto& r) { return r.max_bytes_to_store[0]; }, 0x04030201},
      {"bytes to store row 14", 191, {0x00, 0x00, 0x00, 0x80},
       [](auto& r) { return r.max_bytes_to_store[14]; }, INT32_MIN},
      {"host directory", 195, {'C', ':', '\\', 'B', 'B', 'S', '\\', 0},
       [](auto& r) { return int64_t(std::string(r.pcboard_dir.data()) == "C:\\BBS\\"); }, 1},
      {"last byte of the directory", 227, {'Z'},
       [](auto& r) { return r.pcboard_dir[32]; }, 'Z'},
  };
  // Each case starts from a zeroed 228-byte file, so only its own bytes are nonzero.
  for (const OldFieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file(OldConfigRecord::size, 0);
    std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + c.offset);
    EXPECT_EQ(c.get(load_old_config_record(file)), c.value);
  }
}

// A 100-byte file: fields lying wholly inside it read the 0x7F bytes; fields past its end read
// zero.
TEST(OldConfigRecord, ShortFileReadsTheMissingBytesAsZero) {
  Bytes file(100, 0x7F);
  OldConfigRecord r = load_old_config_record(file);
  EXPECT_EQ(r.security_levels[14], 0x7F);
  // Row 14 of minutes to store is bytes 73 and 74, both in the file.
  EXPECT_EQ(r.max_minutes_to_store[14], 0x7F7F);
  EXPECT_EQ(r.max_bytes_per_day[6], 0x7F);  // bytes 99..102: one 0x7F, then zeros
  EXPECT_EQ(r.max_bytes_per_day[7], 0x0);
  // Row 5 is bytes 95..98, all in the file; row 7 starts at 103, past the end.
  EXPECT_EQ(r.max_bytes_per_day[5], 0x7F7F7F7F);
  EXPECT_EQ(r.pcboard_dir[0], 0);
}

}  // namespace
}  // namespace valtren
