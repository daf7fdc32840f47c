// The manager's error window: messages wrap inside it so a long path shows
// whole, and it gives back the screen it covered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"
#include "manager/error_window.h"

namespace valtren {
namespace {

using Lines = std::vector<std::string>;

TEST(WrapMessage, BreaksAtBlanksOrInsideWordsTooLongForALine) {
  struct Case {
    const char* why;
    std::string message;
    std::size_t width;
    Lines lines;
  } cases[] = {
      {"short lines stay as they are", "Can't Open USERS.INF File\nsecond", 20,
       {"Can't Open USERS.INF", "File", "second"}},
      {"a line that fits exactly", "abcde", 5, {"abcde"}},
      {"the blank at the break is dropped", "abc def ghi", 7, {"abc def", "ghi"}},
      {"a path longer than a line is cut inside it", "/a/very/long/path/PCBOARD.DAT file", 10,
       {"/a/very/lo", "ng/path/PC", "BOARD.DAT", "file"}},
      {"empty lines are kept", "one\n\ntwo", 10, {"one", "", "two"}},
      {"DOS line ends", "one\r\ntwo", 10, {"one", "two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(wrap_message(c.message, c.width), c.lines);
  }
}

TEST(ErrorWindow, ALongPathShowsWholeInsideTheFrameAndTheScreenComesBack) {
  testing::KitFixture f;
  const std::string path =
      "/srv/bbs/nodes/node-one/a-rather-deep/host-directory/of/this/board/PCBOARD.DAT";
  const std::string before = f.screen.text_dump();
  f.press(keys::enter);
  show_error_window(f.kit, "Cannot open " + path + " file\n" + path + ": reading: Permission denied",
                    "Press any key to return to the menu");
  ASSERT_EQ(f.keyboard.seen.size(), 1u);
  const std::string& shown = f.keyboard.seen[0];
  // Every row of the window: frame, text, frame, within columns 8 to 71.
  std::string text;
  for (int r = 0; r < 25; ++r) {
    const std::string row = testing::dump_row(shown, r);
    if (row.find("║") == std::string::npos) continue;
    EXPECT_EQ(row.find("║"), 8u) << row;  // nothing spills past the frame
    std::string inside = row.substr(row.find("║") + 3, row.rfind("║") - row.find("║") - 3);
    inside.erase(0, inside.find_first_not_of(' '));
    inside.erase(inside.find_last_not_of(' ') + 1);
    if (!inside.empty()) text += (text.empty() ? "" : " ") + inside;
  }
  // Long words break without a blank; joined without one they read whole.
  std::string joined;
  for (char c : text)
    if (c != ' ') joined += c;
  EXPECT_NE(joined.find("Cannotopen" + path + "file"), std::string::npos) << text;
  EXPECT_NE(joined.find(path + ":reading:Permissiondenied"), std::string::npos) << text;
  EXPECT_EQ(text.find("Terminating Program"), std::string::npos);
  EXPECT_EQ(f.screen.text_dump(), before);
}

}  // namespace
}  // namespace valtren
