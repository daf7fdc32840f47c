// The converter's library in process: the record it builds, and the
// outcome it hands to main for each kind of file.
#include <gtest/gtest.h>

#include <string>

#include "converter/convert_config.h"
#include "temp_dir.h"

namespace valtren {
namespace {

using testing::file_bytes;
using testing::TempDir;
using testing::write_file;

// Every old row gets distinct values, some negative, so a row copied into the wrong slot or a lost
// sign shows.
TEST(ConvertOldConfig, CopiesRowsAndEndsAnUnterminatedPath) {
  OldConfigRecord old;
  for (int i = 0; i < OldConfigRecord::rows; ++i) {
    old.security_levels[i] = uint8_t(200 + i);
    old.max_minutes_per_day[i] = int16_t(-i);
    old.max_minutes_to_store[i] = int16_t(i * 1000);
    old.max_bytes_per_day[i] = -100000 * i;
    old.max_bytes_to_store[i] = 100000 * i + 1;
  }
  // The path fills its whole old field with no zero byte. The check below expects 33 'P's ended by
  // a zero in the larger new field.
  old.pcboard_dir.fill('P');
  ConfigRecord fresh = convert_old_config(old);
  for (int i = 0; i < ConfigRecord::rows; ++i) {
    SCOPED_TRACE(i);
    // Only the old record's rows exist to copy. Every row from OldConfigRecord::rows on must come
    // out zero.
    bool copied = i < OldConfigRecord::rows;
    EXPECT_EQ(fresh.security_levels[i], copied ? 200 + i : 0);
    EXPECT_EQ(fresh.max_minutes_per_day[i], copied ? -i : 0);
    EXPECT_EQ(fresh.max_minutes_to_store[i], copied ? i * 1000 : 0);
    EXPECT_EQ(fresh.max_bytes_per_day[i], copied ? -100000 * i : 0);
    EXPECT_EQ(fresh.max_bytes_to_store[i], copied ? 100000 * i + 1 : 0);
  }
  // data() reads up to the first zero, so this passes only if a terminator follows the 33 copied
  // characters.
  EXPECT_EQ(std::string(fresh.pcboard_dir.data()), std::string(33, 'P'));
  for (std::size_t i = 33; i < ConfigRecord::dir_size; ++i) EXPECT_EQ(fresh.pcboard_dir[i], 0);
}

TEST(ConvertOldConfig, BytesAfterTheOldTerminatorAreNotCarriedOver) {
  OldConfigRecord old;
  old.pcboard_dir.fill('Q');
  // A zero at index 7 leaves 'Q's after it in the old field. Only the 7 before it may reach the
  // new record.
  old.pcboard_dir[7] = 0;
  ConfigRecord fresh = convert_old_config(old);
  EXPECT_EQ(std::string(fresh.pcboard_dir.data()), "QQQQQQQ");
  for (std::size_t i = 7; i < ConfigRecord::dir_size; ++i) EXPECT_EQ(fresh.pcboard_dir[i], 0);
}

TEST(ConvertConfig, OutcomeForEachKindOfFile) {
  TempDir dir;
  auto cfg = dir / "VALTREN.CFG";

  ConvertOutcome missing = convert_config(cfg);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.message, "Sorry, VALTREN.CFG not found.  Nothing to Update");

  // OldConfigRecord::size zero bytes is an old-layout file. It is converted in place to
  // ConfigRecord::size zero bytes, with status 0 and an empty message.
  write_file(cfg, std::string(OldConfigRecord::size, '\0'));
  ConvertOutcome done = convert_config(cfg);
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.message, "");
  EXPECT_EQ(file_bytes(cfg), std::vector<uint8_t>(ConfigRecord::size, 0));

  // The file just converted is now in the current layout, so a second conversion is refused.
  ConvertOutcome again = convert_config(cfg);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.message,
            "Sorry, VALTREN.CFG is already in the current layout.  Nothing to Update");

  // 3410 is one byte more than the current layout. A size matching neither layout is refused and
  // left byte for byte.
  write_file(cfg, std::string(3410, 'x'));
  ConvertOutcome other = convert_config(cfg);
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.message,
            "Sorry, VALTREN.CFG is not an older configuration file.  Nothing to Update");
  EXPECT_EQ(file_bytes(cfg), std::vector<uint8_t>(3410, 'x'));

  // A path whose directory does not exist gives the same outcome as a missing file.
  ConvertOutcome nowhere = convert_config(dir / "missing-dir/VALTREN.CFG");
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.message, "Sorry, VALTREN.CFG not found.  Nothing to Update");
}

}  // namespace
}  // namespace valtren
