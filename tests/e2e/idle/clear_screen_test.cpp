// A whole call of the real door over standard input and output, through
// the welcome, the menu, the statement, the bank's services and the colour
// switch: every clear screen the door sends homes the cursor after it, and
// a display file's own bytes reach the caller as the sysop wrote them.
#include <gtest/gtest.h>

#include <string>

#include "door_session.h"

namespace valtren::testing {
namespace {

const std::string clear = "\x1b[2J";
const std::string clear_and_home = "\x1b[2J\x1b[H";

TEST(ClearScreen, EveryClearOfAWholeCallHomesTheCursorAndDisplayFilesAreAsWritten) {
  DoorBoard b;
  store(b.pcboard, pcboard_sys::graphics, "Y");
  const std::string art = "ART\x1b[2JEND";  // the sysop's clear, left alone
  b.display_files = {{"WELCOMEG", art + "\r\n"}};
  b.write();
  DoorRun run = door_run(b);
  run.stdio = true;
  DoorSession s(run);
  ASSERT_TRUE(s.to_menu());
  s.command("D");
  ASSERT_TRUE(s.pause_to_menu());
  s.command("ST");
  ASSERT_TRUE(s.answer("[L32] ", "1"));
  ASSERT_TRUE(s.pause_to_menu());
  s.command("WT");
  ASSERT_TRUE(s.answer("[L39] avail ", "1"));
  ASSERT_TRUE(s.caller.expect("[L31] "));
  s.command("M");  // colour off: the menu is drawn without a clear
  ASSERT_TRUE(s.caller.expect("[L31] "));
  s.command("M");  // and on again
  ASSERT_TRUE(s.caller.expect("[L31] "));
  ASSERT_EQ(s.quit(), 0);

  std::string output = s.caller.output();
  const std::size_t art_at = output.find(art);
  ASSERT_NE(art_at, std::string::npos);
  output.erase(art_at, art.size());
  int clears = 0;
  for (std::size_t at = 0; (at = output.find(clear, at)) != std::string::npos; at += clear.size()) {
    ++clears;
    EXPECT_EQ(output.compare(at, clear_and_home.size(), clear_and_home), 0)
        << "clear " << clears << " is followed by: " << output.substr(at + clear.size(), 12);
  }
  // The welcome's, and those of the four menus with colour on and the one
  // after the switch back.
  EXPECT_EQ(clears, 6);
}

}  // namespace
}  // namespace valtren::testing
