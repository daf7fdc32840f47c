// The name index: file by first letter, search in memory up to 32000 bytes,
// on disk above that with its probe order, and unsigned record numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "manager/name_search.h"
#include "temp_dir.h"
#include "users_board.h"

namespace valtren {
namespace {

using testing::TempDir;
using testing::TestBoard;
using testing::write_file;

using Entries = std::vector<std::pair<std::string, uint16_t>>;

// `count` names "A00000", "A00001", ... with record numbers 1, 2, ...
Entries numbered_names(int count, char letter = 'A') {
  Entries entries;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%05d", letter, i * 2);  // gaps between names
    // Entry i is named with the number 2 * i and gets record i + 1, so "A00010" is i = 5 with
    // record 6 and "A02366" is i = 1183 with record 1184.
    entries.emplace_back(name, uint16_t(i + 1));
  }
  return entries;
}

// Only 'A'-'Z' choose their own file: anything sorting below 'A' (empty, digits, blank, '@') goes
// to A and anything above 'Z' (including lower case and bytes above 127) goes to Z, so no
// upper-casing is done.
TEST(NameIndex, FileLetterFromTheFirstCharacter) {
  struct Case {
    std::string name;
    char letter;
  };
  for (const Case& c : std::vector<Case>{{"SMITH", 'S'}, {"", 'A'}, {"1ABC", 'A'}, {" ZED", 'A'},
                                         {"@", 'A'}, {"A", 'A'}, {"B", 'B'}, {"Y", 'Y'}, {"Z", 'Z'},
                                         {"[X", 'Z'}, {"abc", 'Z'}, {"\xC7T", 'Z'}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(index_letter(c.name), c.letter);
  }
  // The directory is joined to "PCBNDX." and the letter as given, with no separator added:
  // "/srv/pcb" gives "/srv/pcbPCBNDX.B".
  EXPECT_EQ(index_file_path("C:\\PCB\\", "BOB"), "C:\\PCB\\PCBNDX.B");
  EXPECT_EQ(index_file_path("/srv/pcb", "BOB"), "/srv/pcbPCBNDX.B");
  EXPECT_EQ(pad_index_name("BOB"), "BOB                      ");
  // Longer names are cut to name_size rather than kept.
  EXPECT_EQ(pad_index_name(std::string(30, 'X')), std::string(IndexEntry::name_size, 'X'));
}

struct SearchCase {
  const char* why;
  std::string name;
  int32_t record;       // -1: not found
  int max_disk_reads;   // on-disk searches only
};

// look_up_user_name pads the caller's name in place to the index's fixed width, which the check on
// name confirms; an in-memory search must report no disk reads at all.
void expect_search(const std::string& dir, const SearchCase& c, bool in_memory) {
  SCOPED_TRACE(c.why);
  std::string name = c.name;
  NameLookup found = look_up_user_name(dir, name);
  EXPECT_EQ(found.record_number, c.record);
  EXPECT_EQ(found.in_memory, in_memory);
  EXPECT_EQ(name, pad_index_name(c.name));
  if (in_memory)
    EXPECT_EQ(found.disk_reads, 0);
  else
    EXPECT_LE(found.disk_reads, c.max_disk_reads);
}

// Entries are 27 bytes: 1185 of them make 31995 bytes, under the 32000 limit, so the whole file is
// searched in memory.
TEST(NameIndex, SmallFileSearchedInMemory) {
  TempDir dir;
  // 1185 entries, 31995 bytes: the largest file searched in memory. "A"
  // sorts first, its padding blanks being below the digits.
  Entries entries = {{"A", 9999}};
  for (auto& e : numbered_names(1184)) entries.push_back(e);
  write_file(dir / "PCBNDX.A", TestBoard::index_entries(entries));
  std::string d = dir.path().string() + "/";
  for (const SearchCase& c : std::vector<SearchCase>{
           {"first entry", "A", 9999, 0},
           {"an entry", "A00010", 6, 0},
           {"last entry", "A02366", 1184, 0},
           {"between two entries", "A00011", -1, 0},
           {"after the last", "AZ", -1, 0},
       })
    expect_search(d, c, true);
}

// 1186 * 27 = 32022 bytes goes past the limit. With n - 1 = 1185 gaps, ceil(log2(1185)) = 11, so
// any search may use at most 13 reads; "A01186" is entry 593, record 594.
TEST(NameIndex, LargeFileSearchedOnDiskInItsProbeOrder) {
  TempDir dir;
  const int n = 1186;  // 32022 bytes: one entry too many for memory
  write_file(dir / "PCBNDX.A", TestBoard::index_entries(numbered_names(n)));
  std::string d = dir.path().string() + "/";
  // The probes halve n - 1 gaps after the two end reads.
  int bound = int(std::ceil(std::log2(n - 1))) + 2;
  for (const SearchCase& c : std::vector<SearchCase>{
           {"first entry on the first read", "A00000", 1, 1},
           {"before the first on the first read", "A", -1, 1},
           {"last entry on the second read", "A02370", n, 2},
           {"after the last on the second read", "A99999", -1, 2},
           {"second entry", "A00002", 2, bound},
           {"next to last entry", "A02368", n - 1, bound},
           {"middle entry", "A01186", 594, bound},
           {"between two entries", "A01187", -1, bound},
       })
    expect_search(d, c, false);
}

// Read as signed 16-bit values these would come out negative (40000 as -25536, 65535 as -1); they
// must come back as written.
TEST(NameIndex, RecordNumbersAbove32767AreUnsigned) {
  TempDir dir;
  write_file(dir / "PCBNDX.M", TestBoard::index_entries({{"MARY", 40000}, {"MAX", 65535}}));
  std::string d = dir.path().string() + "/";
  std::string name = "MARY";
  EXPECT_EQ(find_user_record(d, name), 40000);
  name = "MAX";
  EXPECT_EQ(find_user_record(d, name), 65535);
}

// MISSING has no PCBNDX.M at all, EMPTY's file has no bytes and SHORT's lacks one byte of a whole
// entry; unlike a search that runs, none of these pads the name.
TEST(NameIndex, UnusableFilesGiveMinusOneAndLeaveTheNameAlone) {
  TempDir dir;
  write_file(dir / "PCBNDX.E", "");
  write_file(dir / "PCBNDX.S", std::string(IndexEntry::size - 1, ' '));  // no whole entry
  std::string d = dir.path().string() + "/";
  for (std::string original : {"MISSING", "EMPTY", "SHORT"}) {
    SCOPED_TRACE(original);
    std::string name = original;
    EXPECT_EQ(find_user_record(d, name), -1);
    EXPECT_EQ(name, original);
  }
}

// An empty name sorts below 'A', so PCBNDX.A is used, and it is padded to all blanks, which is how
// the first entry's name is stored.
TEST(NameIndex, EmptyNameIsBlanksInFileA) {
  TempDir dir;
  write_file(dir / "pcbndx.a", TestBoard::index_entries({{"", 12}, {"ADAM", 3}}));
  std::string name;
  // The file's name differs in case only: found the DOS way.
  EXPECT_EQ(find_user_record(dir.path().string() + "/", name), 12);
  EXPECT_EQ(name, std::string(IndexEntry::name_size, ' '));
}

// Three entries named B00000, B00002 and B00004 are followed by 20 stray bytes, fewer than an
// entry, so the count of entries stays 3 and B00004 keeps record 3.
TEST(NameIndex, TrailingPartialEntryIsIgnored) {
  TempDir dir;
  auto bytes = TestBoard::index_entries(numbered_names(3, 'B'));
  bytes.resize(bytes.size() + 20, 'Z');
  write_file(dir / "PCBNDX.B", bytes);
  std::string name = "B00004";
  EXPECT_EQ(find_user_record(dir.path().string() + "/", name), 3);
}

}  // namespace
}  // namespace valtren
