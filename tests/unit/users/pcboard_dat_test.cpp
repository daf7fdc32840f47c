// PCBOARD.DAT lines, DOS paths through the drive map, and the user count.
#include <gtest/gtest.h>

#include "manager/pcboard_dat.h"
#include "platform/files.h"
#include "records/users_file.h"
#include "temp_dir.h"
#include "users_board.h"

namespace valtren {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(PcboardDat, TakesLines28_29And180WithoutTheirLineEnds) {
  // The helper's text ends lines with CR LF.
  std::string text = testing::pcboard_dat_text("C:\\PCB\\NDX\\", "C:\\PCB\\USERS", "C:\\PCB\\USERS.INF");
  // As DOS text mode hands it over.
  std::string dos;
  // Each CR directly followed by LF is dropped, leaving LF-only lines as a text-mode read would,
  // so the parser is tested without CRs.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) dos += text[i];
  PcboardDatLines lines = parse_pcboard_dat(dos);
  EXPECT_EQ(lines.index_dir, "C:\\PCB\\NDX\\");
  EXPECT_EQ(lines.user_file, "C:\\PCB\\USERS");
  EXPECT_EQ(lines.users_inf, "C:\\PCB\\USERS.INF");
}

TEST(PcboardDat, ShortFilesAndALastLineWithoutLineEnd) {
  struct Case {
    const char* why;
    int lines;
    bool final_line_end;
    bool has_180;
  };
  for (Case c : {Case{"ends after line 180 without a line end", 180, false, true},
                 Case{"ends after line 180 with one", 180, true, true},
                 Case{"stops before line 180", 150, true, false}}) {
    SCOPED_TRACE(c.why);
    std::string text;
    for (int i = 1; i <= c.lines; ++i) {
      text += i == 180 ? "/x/USERS.INF" : "v" + std::to_string(i);
      if (i < c.lines || c.final_line_end) text += "\n";
    }
    PcboardDatLines lines = parse_pcboard_dat(text);
    EXPECT_EQ(lines.index_dir, "v28");
    EXPECT_EQ(lines.user_file, "v29");
    EXPECT_EQ(lines.users_inf, c.has_180 ? "/x/USERS.INF" : "");
  }
}

// A line of 79 characters or more is still one line: the lines after it
// keep their numbers and a long kept line keeps its last character.
TEST(PcboardDat, LongLinesCountAsOneLine) {
  for (std::size_t length : {std::size_t{79}, std::size_t{80}, std::size_t{200}}) {
    SCOPED_TRACE(length);
    // The directory is exactly `length` characters: "C:\" (3), length - 4 D's and the closing "\".
    std::string long_dir = "C:\\" + std::string(length - 4, 'D') + "\\";
    std::string text;
    for (int i = 1; i <= 180; ++i) {
      if (i == 5 || i == 27) text += std::string(length, 'x');
      else if (i == 28) text += long_dir;
      else if (i == 29) text += "C:\\PCB\\USERS";
      else if (i == 180) text += "C:\\PCB\\USERS.INF";
      else text += "v" + std::to_string(i);
      text += "\n";
    }
    PcboardDatLines lines = parse_pcboard_dat(text);
    EXPECT_EQ(lines.index_dir, long_dir);
    EXPECT_EQ(lines.user_file, "C:\\PCB\\USERS");
    EXPECT_EQ(lines.users_inf, "C:\\PCB\\USERS.INF");
  }
}

TEST(PcboardDat, ReadThroughTheDriveMapIgnoringCase) {
  TempDir dir;
  write_file(dir / "c" / "pcb" / "pcboard.dat",
             testing::pcboard_dat_text("C:\\PCB\\", "C:\\PCB\\USERS", "C:\\PCB\\USERS.INF") + "\x1A junk");
  DriveMap drives;
  drives.set('C', dir / "c");
  // The drive map is shared state, so it is emptied right after the read and before any ASSERT can
  // end the test, keeping it from reaching later tests.
  set_drive_map(drives);
  PcboardDatRead read = read_pcboard_dat("C:\\PCB\\");
  set_drive_map(DriveMap{});
  ASSERT_TRUE(read.lines) << (read.message.empty() ? "" : read.message[0]);
  EXPECT_EQ(read.lines->users_inf, "C:\\PCB\\USERS.INF");
  EXPECT_TRUE(read.message.empty());
}

// The message goes back to the menu, so it names the system's reason where
// the program once said "Terminating Program".
TEST(PcboardDat, MissingFileGivesTheMessageAndTheReason) {
  // The message has two lines: the fixed "Cannot open" line, then the path with the system's
  // reason.
  TempDir dir;
  std::string pcboard_dir = (dir / "nowhere").string() + "/";
  PcboardDatRead read = read_pcboard_dat(pcboard_dir);
  EXPECT_FALSE(read.lines);
  EXPECT_EQ(read.message,
            (std::vector<std::string>{"Cannot open " + pcboard_dir + "PCBOARD.DAT file",
                                      pcboard_dir + "PCBOARD.DAT: reading: No such file or directory"}));

  // An unmapped drive letter gives, as its reason, a hint naming the option that maps it.
  read = read_pcboard_dat("Q:\\PCB\\");
  EXPECT_EQ(read.message,
            (std::vector<std::string>{"Cannot open Q:\\PCB\\PCBOARD.DAT file",
                                      "Q:\\PCB\\PCBOARD.DAT: drive Q: is not mapped (use --drive Q=DIR)"}));
}

// The count is the length divided by the record size with the remainder dropped: 26 records less
// one byte gives 25. An empty file, a missing file and an empty path all count 0.
TEST(PcboardDat, UserCountIsTheFileLengthOver400) {
  TempDir dir;
  write_file(dir / "USERS", std::string(25 * users_file::size + users_file::size - 1, 'x'));
  write_file(dir / "EMPTY", "");
  EXPECT_EQ(count_host_users((dir / "USERS").string()), 25);
  EXPECT_EQ(count_host_users((dir / "EMPTY").string()), 0);
  EXPECT_EQ(count_host_users((dir / "MISSING").string()), 0);
  EXPECT_EQ(count_host_users(""), 0);
}

}  // namespace
}  // namespace valtren
