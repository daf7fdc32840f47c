// What the caller's terminal receives, byte for byte: "@X" colour codes,
// line ends, the prompt text as loaded from VALTEXT, and the @-macros.
#include <gtest/gtest.h>

#include <filesystem>

#include "door_session.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;
// The colour-on screen clear, as plain ANSI: black background, erase the display, cursor home.
// Tests that compare exact bytes put it in front of the first menu line or display file.
const std::string clear = "\x1b[40m\x1b[2J\x1b[H";

// The bytes line 19 of the first menu reaches the caller as.
std::string first_menu_line(DoorBoard& b) {
  // The board is written only here, so callers set VALTEXT and PCBOARD.SYS fields on `b` first and
  // each call starts a door on those files.
  b.write();
  DoorSession s(b);
  // After the pause's line end comes the clear-screen sequence (with colour).
  if (!s.caller.answer("[L51] ", "\r") || !s.caller.expect("\r\n") ||
      (load(b.pcboard, pcboard_sys::graphics) == "Y" && !s.caller.expect(clear)) || !s.caller.expect("\r\n\r\n[L20]"))
    return "(no menu)";
  std::string line = s.caller.skipped();
  // The rest of the menu is read to the [L31] prompt first, so that quit starts from the menu
  // prompt. Quit's status is ignored here; a failure shows only as a wrong line.
  s.caller.expect("[L31] ");
  s.quit();
  return line;
}

TEST(CallerOutput, ColourCodesBecomeAnsiSequences) {
  struct Case {
    const char* text;
    bool colour;
    std::string sent;
    const char* why;
  } cases[] = {
      {"@X0Ex", true, "\x1b[1;33;40mx", "bright yellow on black"},
      {"@X1Fx", true, "\x1b[1;37;44mx", "bright white on blue"},
      {"@X8Fx", true, "\x1b[1;37;40m\x1b[5mx", "a background from 8 on blinks"},
      {"@X07x", true, "\x1b[0;37;40mx", "grey on black"},
      {"@X43x", true, "\x1b[0;36;41mx", "PC colour order: 3 is cyan, 4 red"},
      {"Hi @X0Ethere", false, "Hi there", "without colour a valid code is swallowed"},
      {"@X0ex", true, "@X0ex", "lower-case hex is no code"},
      {"@x0ex", true, "@X0ex", "written with a capital X"},
      {"@x0Ex", true, "\x1b[1;33;40mx", "a small x still begins a code"},
      {"a@X0", true, "a@X0", "fewer than two characters after @X at the end"},
      {"a@X", true, "a@X", "nothing after @X"},
      {"100% @X0A%d%s", true, "100% \x1b[1;32;40m%d%s", "a percent sign is text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DoorBoard b;
    // The graphics flag in PCBOARD.SYS decides colour, and first_menu_line reads it back to know
    // whether a clear comes before the menu.
    store(b.pcboard, pcboard_sys::graphics, c.colour ? "Y" : "N");
    b.valtext[18] = c.text;
    EXPECT_EQ(first_menu_line(b), c.sent);
  }
}

TEST(CallerOutput, LineEndsReachTheCallerAsFullPairsOnce) {
  struct Case {
    std::string file;
    std::string sent;
  } cases[] = {
      {"A\n\nB", "A\r\nB"},          // a run of the same line end gives one
      {"A\n\rB", "A\r\n\r\nB"},      // every single CR or LF is a full line end
      {"A\r\n\r\nB", "A\r\nB"},      // CR LF in the file is read as LF
      {"A\rB", "A\r\nB"},
      {"A\x1a" "B", "A"},            // Ctrl-Z ends the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    DoorBoard b;
    // Only the colour variant is written. With the board's default colour on, the clear expected
    // below shows that WELCOMEG is the file being read.
    b.display_files = {{"WELCOMEG", c.file}};
    b.write();
    DoorSession s(b);
    // The clear and four line ends come before the welcome file, and four line ends and the [L51]
    // pause come after it. Between the two expects, skipped() is the file's text exactly as sent;
    // e.g. "A\rB" gives "A\r\nB".
    ASSERT_TRUE(s.caller.expect(clear + "\r\n\r\n\r\n\r\n"));
    ASSERT_TRUE(s.caller.expect("\r\n\r\n\r\n\r\n[L51] "));
    EXPECT_EQ(s.caller.skipped(), c.sent);
    s.caller.send("\r");
    ASSERT_TRUE(s.caller.expect("[L31] "));
    EXPECT_EQ(s.quit(), 0);
  }
}

TEST(CallerOutput, DisplayFilesFallBackToThePlainVersionAndTellWhenMissing) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    bool colour;
    std::string shown;
  } cases[] = {
      {{{"WELCOMEG", "colour\n"}, {"WELCOME", "plain\n"}}, true, "colour\r\n"},
      {{{"WELCOME", "plain\n"}}, true, "plain\r\n"},
      {{{"WELCOMEG", "colour\n"}}, false,
       "Notify Sysop [WELCOME] File is Missing?\r\n"},
      {{}, true,
       "\x1b[1;37;40mNotify Sysop \x1b[1;33;40m[WELCOME] \x1b[1;37;40mFile is Missing?\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    DoorBoard b;
    store(b.pcboard, pcboard_sys::graphics, c.colour ? "Y" : "N");
    b.display_files = c.files;
    b.write();
    DoorSession s(b);
    // No clear is expected, because with colour off none is sent. Four line ends match in both
    // modes and pass over any clear.
    ASSERT_TRUE(s.caller.expect("\r\n\r\n\r\n\r\n"));
    ASSERT_TRUE(s.caller.expect("\r\n\r\n\r\n\r\n[L51] "));
    EXPECT_EQ(s.caller.skipped(), c.shown);
    s.caller.send("\r");
    ASSERT_TRUE(s.caller.expect("[L31] "));
    EXPECT_EQ(s.quit(), 0);
  }
}

TEST(PromptText, LinesAreLoadedByPositionWith79CharacterReads) {
  // l79 is 79 characters; its last character 'Z' is the one the 79-character read drops.
  const std::string l78(78, 'x'), l79 = std::string(78, 'y') + "Z";
  struct Case {
    std::string file;     // the first lines of VALTEXT; the rest as by default
    std::string menu;     // the menu's first four lines as sent
    const char* why;
    std::string pause = "[L51] ";  // what line 51 has become
  } cases[] = {
      {"A\r\nB\r\nC\r\nD\r\n", "A\r\n\r\nB\r\nC\r\nD\r\n", "CR LF lines"},
      {"A\nB\nC\nD\n", "A\r\n\r\nB\r\nC\r\nD\r\n", "LF lines"},
      {l78 + "\r\nB\r\nC\r\nD\r\n", l78 + "\r\n\r\nB\r\nC\r\nD\r\n", "78 characters are taken whole"},
      {l79 + "\r\nB\r\nC\r\nD\r\n", std::string(78, 'y') + "\r\n\r\n\r\nB\r\nC\r\n",
       "a 79th character is lost and later lines move down", "[L50] stored 0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DoorBoard b;
    b.write();
    std::string rest;
    for (int k = 23; k <= 53; ++k) rest += default_prompt_line(k) + "\r\n";
    // Lines 1 to 18 as default, then the case's lines as 19 to 22.
    std::string head;
    for (int k = 1; k <= 18; ++k) head += default_prompt_line(k) + "\r\n";
    // This overwrites the VALTEXT that b.write() laid down.
    write_all(b.door / "VALTEXT", head + c.file + rest);
    DoorSession s(b);
    ASSERT_TRUE(s.caller.expect("\r\n\r\n" + c.pause));
    s.caller.send("\r");
    ASSERT_TRUE(s.caller.expect(clear));
    ASSERT_TRUE(s.caller.expect(c.menu));
    // Nothing may come between the clear and the menu's lines.
    EXPECT_EQ(s.caller.skipped(), "");
    s.command("Q");
    EXPECT_EQ(s.caller.wait_exit(), 0);
  }
}

TEST(PromptText, AShortFileLeavesTheLaterLinesEmpty) {
  DoorBoard b;
  b.valtext.resize(20);
  b.write();
  auto text = read_all(b.door / "VALTEXT");
  text.resize(text.size() - 2);  // the last line loses its line end...
  write_all(b.door / "VALTEXT", text);
  DoorSession s(b);
  ASSERT_TRUE(s.caller.expect("\r\n\r\n "));  // the pause: line 51 is empty
  s.caller.send("\r");
  // ...and with it its last character.
  ASSERT_TRUE(s.caller.expect(clear + "[L19]\r\n\r\n[L20\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n  "));
  s.command("Q");
  EXPECT_EQ(s.caller.wait_exit(), 0);
}

TEST(PromptText, TheLanguageExtensionNamesTheFileOnlyWhenItIsAPlainNamePart) {
  struct Case {
    std::string extension;  // the 4 bytes of the PCBOARD.SYS language field
    bool file_exists;
    const char* shown;
  } cases[] = {
      {std::string(".SPA", 4), true, "[spanish]"},
      {std::string(".SPA", 4), false, "[L19]"},
      {std::string("\0\0\0\0", 4), true, "[L19]"},
      {std::string("_1\0\0", 4), true, "[spanish]"},
      {std::string("s/x\0", 4), true, "[L19]"},   // would reach into a directory
      {std::string("A B\0", 4), true, "[L19]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    DoorBoard b;
    store(b.pcboard, pcboard_sys::language, c.extension);  // all four bytes, as written
    b.write();
    // c_str() stops at the first NUL. ".SPA" names VALTEXT.SPA and "_1\0\0" names VALTEXT_1, while
    // four NULs name plain VALTEXT, which then keeps its default text.
    std::string name = "VALTEXT" + std::string(c.extension.c_str());
    std::string spanish;
    for (int k = 1; k <= 53; ++k) spanish += (k == 19 ? "[spanish]" : default_prompt_line(k)) + "\r\n";
    if (c.file_exists && name != "VALTEXT") {
      // The parent directory is created too, so "s/x" names a file that does exist. A [L19] result
      // then shows the door refused the name itself, not that it failed to find the file.
      fs::create_directories((b.door / name).parent_path());
      write_all(b.door / name, spanish);
    }
    DoorSession s(b);
    ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
    ASSERT_TRUE(s.caller.expect(clear + c.shown));
    ASSERT_TRUE(s.caller.expect("[L31] "));
    EXPECT_EQ(s.quit(), 0);
  }
}

TEST(Macros, EachMacroShowsItsFigure) {
  struct Case {
    const char* text;
    std::string first_name;
    int16_t allowance;
    int32_t downloaded;
    std::string sent;
  } cases[] = {
      {"Welcome @FIRST@", "JOHN", 100, 0, "Welcome John"},
      {"Welcome @FIRST@", "McDONALD", 100, 0, "Welcome Mcdonald"},
      {"@first@ @FIRST", "JOHN", 100, 0, "@first@ @FIRST"},
      {"@@FIRST@@", "JOHN", 100, 0, "@John@"},
      {"@BYTESLEFT@", "JOHN", 32767, 500, "UNLIMITED"},
      {"@BYTESLEFT@", "JOHN", 100, 2400, "100000"},
      {"@BYTESLEFT@", "JOHN", 1, 5000, "-3976"},
      {"@BYTESUSED@", "JOHN", 100, 0, "0"},
      {"@BYTESUSED@", "JOHN", 100, -7, "0"},
      {"@BYTESUSED@", "JOHN", 100, 777, "777"},
      {"@TBYTESWD@ @TBYTESDEP@", "JOHN", 100, 0, "0 4242"},
      {"@BYTESAVAIL@ @BYTESDEP@ @BYTESWD@ @MINDEP@ @MINAVAIL@", "JOHN", 100, 0, "0 0 0 0 0"},
      {"@NOSUCHMACRO@x", "JOHN", 100, 0, "@NOSUCHMACRO@x"},
      {"@FIRST@@X0Ex", "JOHN", 100, 0, "John\x1b[1;33;40mx"},
      {"@ABCDEFGHIJKLMNOPQRSTUVWXYZ@FIRST@", "JOHN", 100, 0, "@ABCDEFGHIJKLMNOPQRSTUVWXYZJohn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DoorBoard b;
    store(b.pcboard, pcboard_sys::first_name, c.first_name);
    // The allowance is counted in units of 1024 bytes. For 100 that is 102400, less 2400
    // downloaded, which gives 100000. For 1 it is 1024 − 5000 = −3976, and 32767 shows as
    // UNLIMITED.
    b.set_allowance(c.allowance);
    b.set_downloaded_today(c.downloaded);
    // 4242 is the bank's byte balance, so it is the figure @TBYTESDEP@ must show. Every other bank
    // figure is left at 0.
    b.bank.bytes_balance = 4242;
    b.valtext[18] = c.text;
    EXPECT_EQ(first_menu_line(b), c.sent);
  }
}

TEST(Macros, TimeLeftIsTheMinutesLeftNow) {
  DoorBoard b;
  b.set_minutes_left(90);
  b.valtext[18] = "@TIMELEFT@";
  std::string shown = first_menu_line(b);
  // A minute can pass between start-up and the menu, so 89 is accepted as well.
  EXPECT_TRUE(shown == "90" || shown == "89") << shown;
}

}  // namespace
}  // namespace valtren::testing
