// Start-up of the real door: each refusal with its exact messages, where
// they go (the sysop's screen, repeated on standard error, before the
// caller's line is open) and its exit status; the menu the level allows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "door_session.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

TEST(StartUp, TheSecondArgumentIsYesOrNoInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    bool accepted;
  } cases[] = {
      {{"YES"}, true}, {{"yes"}, true}, {{"Yes"}, true}, {{"NO"}, true}, {{"nO"}, true},
      {{"Y"}, false},  {{}, false},     {{"YESS"}, false}, {{""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(missing)" : c.args[0]);
    DoorBoard b;
    b.write();
    DoorRun run = door_run(b);
    run.args = {b.host.string()};
    // The host directory always comes first, followed by the case's arguments. An empty list
    // leaves the second argument missing.
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    DoorSession s(run);
    if (c.accepted) {
      ASSERT_TRUE(s.to_menu());
      EXPECT_EQ(s.quit(), 0);
    } else {
      EXPECT_EQ(s.caller.wait_exit(), 0);
      EXPECT_EQ(s.caller.output(), "") << "nothing reaches the caller";
      EXPECT_EQ(s.caller.errors(), "Sysop, You aren't Configured Right for Loading the Door\n");
    }
    // TEST.$$$ appears whether or not the argument is accepted, so it is written before the
    // argument check.
    EXPECT_TRUE(fs::exists(b.door / "TEST.$$$"));
  }
}

TEST(StartUp, MissingHostFilesEndWithStatusOneBeforeTheLineIsOpen) {
  struct Case {
    const char* removed;
    std::string message;
  } cases[] = {
      {"PCBOARD.SYS", "Sysop-> {dir}PCBOARD.SYS file cannot be OPENED or FOUND\n\r"
                      "Or the File cannot be opened.  Check your FILES=? in your CONFIG.SYS\r\n"},
      {"USERS.SYS", "Sysop-> {dir}USERS.SYS file cannot be OPENED or FOUND!\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    DoorBoard b;
    b.write();
    fs::remove(b.host / c.removed);
    DoorSession s(b);
    EXPECT_EQ(s.caller.wait_exit(), 1);
    EXPECT_EQ(s.caller.output(), "");
    std::string expected = c.message;
    // 5 is the length of "{dir}", which is replaced by the host directory and a slash.
    expected.replace(expected.find("{dir}"), 5, b.host.string() + "/");
    EXPECT_EQ(s.caller.errors(), expected);
  }
}

TEST(StartUp, AnUnopenablePortEndsWithTheOpensErrorCode) {
  DoorBoard b;
  b.write();
  DoorRun run = door_run(b, {"--device", (b.dir / "no-such-tty").string()});
  // Without the link option, the --device path alone picks the port, and that path does not exist.
  run.add_link_option = false;
  DoorSession s(run);
  int status = s.caller.wait_exit();
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1);
  // rfind with position 0 is a starts-with check; more text may follow the message.
  EXPECT_EQ(s.caller.errors().rfind("Can't Open Com Port\n\r", 0), 0u) << s.caller.errors();
}

TEST(StartUp, HostDirectoryTakesASeparatorAndDosPaths) {
  struct Case {
    std::string argument;  // {dir} is the board's directory
  } cases[] = {
      {"{dir}/host"},
      {"{dir}/host/"},
      {"C:\\HOST"},   // drive C is the board's directory; components match in any case
      {"C:\\Host\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    DoorBoard b;
    b.write();
    std::string arg = c.argument;
    if (auto at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, b.dir.path().string());
    // Drive C is mapped to the board's directory, so C:\HOST resolves to its host subdirectory.
    DoorRun run = door_run(b, {"--drive", "C=" + b.dir.path().string()});
    run.args[0] = arg;
    DoorSession s(run);
    ASSERT_TRUE(s.to_menu());
    EXPECT_EQ(s.quit(), 0);
  }
}

TEST(StartUp, ADosHostDirectoryIsNamedAsWrittenWhenItIsMissing) {
  DoorBoard b;
  b.write();
  DoorRun run = door_run(b, {"--drive", "C=" + b.dir.path().string()});
  run.args[0] = "C:\\PCB";
  DoorSession s(run);
  EXPECT_EQ(s.caller.wait_exit(), 1);
  // The path in the message is the argument as written, with backslashes, followed by
  // \PCBOARD.SYS.
  EXPECT_EQ(s.caller.errors().rfind("Sysop-> C:\\PCB\\PCBOARD.SYS file cannot be OPENED or FOUND\n\r", 0), 0u)
      << s.caller.errors();
}

TEST(StartUp, MissingPromptTextTellsTheCallerAndReturns) {
  DoorBoard b;
  b.write();
  fs::remove(b.door / "VALTEXT");
  DoorSession s(b);
  ASSERT_TRUE(s.caller.expect("\r\n\r\n\x1b[1;33;40mNotify Sysop that his \x1b[1;37;40mVALTEXT "
                              "\x1b[1;33;40mfile is missing!\r\n"
                              "Before the Door can work, he needs to have this file!\r\n\r\n\r\n "));
  s.caller.send("\r");
  ASSERT_TRUE(s.caller.expect("\r\n\r\n\r\nReturning To BBS!!"));
  EXPECT_EQ(s.caller.wait_exit(), 0);
}

TEST(StartUp, MissingConfigurationTellsTheCallerByName) {
  DoorBoard b;
  b.write();
  fs::remove(b.door / "VALTREN.CFG");
  DoorSession s(b);
  ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
  ASSERT_TRUE(s.caller.expect("\x1b[1;31;40mJohn, \x1b[1;33;40mNotify Sysop that his "
                              "\x1b[1;37;40mVALTREN.CFG \x1b[1;33;40mfile is missing!\r\n"
                              "Before the Door can work, he needs to create this file using\r\n"
                              "\x1b[1;37;40mVALMGR.EXE\r\n\r\n[L51] "));
  s.caller.send("\r");
  ASSERT_TRUE(s.caller.expect("Returning To BBS!!"));
  EXPECT_EQ(s.caller.wait_exit(), 0);
}

TEST(StartUp, UsersSysGoneWhenTheBankRecordIsReadEndsWith99) {
  DoorBoard b;
  b.write();
  DoorSession s(b);
  ASSERT_TRUE(s.caller.expect("[L51] "));
  // USERS.SYS is removed while the door waits at its first pause. The start-up check has already
  // passed, so the failure comes when the bank record is read after the key.
  fs::remove(b.users_path());
  s.caller.send("\r");
  EXPECT_EQ(s.caller.wait_exit(), 99);
  std::string path = b.host.string() + "/USERS.SYS";
  EXPECT_EQ(s.caller.errors(), "Sysop the " + path + " is missing [USERS.SYS]!\r\n"
                               "You need to tell PCBoard\n\rto CREATE this file upon Opening This Door\n");
}

TEST(StartUp, LockOutComesBeforeTheUnconfiguredLevel) {
  struct Case {
    uint8_t no_access;
    int16_t level;
    const char* shown;
  } cases[] = {
      {2, 15, "locked out"},   // both apply: LOCKOUT first
      {1, 10, "locked out"},
      {0, 15, "no level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    DoorBoard b;
    // A nonzero no_access locks the caller out. Level 15 matches no configured row, while level 10
    // does, which the second case shows.
    b.bank.no_access = c.no_access;
    b.set_level(c.level);
    b.display_files.push_back({"LOCKOUTG", "locked out\r\n"});
    b.display_files.push_back({"LVLMISG", "no level\r\n"});
    b.write();
    DoorSession s(b);
    ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
    ASSERT_TRUE(s.caller.expect(std::string("\r\n\r\n") + c.shown + "\r\n\r\n\r\n[L51] "));
    s.caller.send("\r");
    ASSERT_TRUE(s.caller.expect("Returning To BBS!!"));
    EXPECT_EQ(s.caller.wait_exit(), 0);
  }
}

TEST(StartUp, TheMenuShowsTheServicesTheLevelAllows) {
  const std::string head = "[L19]\r\n\r\n[L20]\r\n[L21]\r\n[L22]\r\n[L52]\r\n\r\n";
  struct Case {
    int16_t minutes_to_store;
    int32_t bytes_to_store;
    std::string menu;
  } cases[] = {
      {100, 500000, "[L23]\r\n[L24]\r\n[L25]\r\n[L26]\r\n\r\n[L27] [L28][L31] "},
      {100, 0, "[L24]\r\n[L26]\r\n\r\n[L29][L31] "},
      {0, 500000, "[L23]\r\n[L25]\r\n\r\n[L30][L31] "},
      {-1, -5, "\r\n[L31] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    DoorBoard b;
    // Row 0 limits decide the services. A positive limit allows the time or byte commands, and
    // zero or negative hides them, as in the last case.
    b.config.max_minutes_to_store[0] = c.minutes_to_store;
    b.config.max_bytes_to_store[0] = c.bytes_to_store;
    b.bank.time_balance = 10;
    b.bank.bytes_balance = 10;
    b.write();
    DoorSession s(b);
    ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
    ASSERT_TRUE(s.caller.expect("\x1b[40m\x1b[2J\x1b[H" + head + c.menu));
    // Services the level does not allow only redraw the menu.
    struct Command {
      std::string keys, amount_prompt;
    } commands[] = {{"ST", "[L32] "}, {"WT", "[L39]"}, {"SB", "[L49]"}, {"WB", "[L44]"},
                    {"S", ""}, {"SX", ""}};
    for (const Command& command : commands) {
      SCOPED_TRACE(command.keys);
      s.command(command.keys);
      // Only two-key commands ending in T or B can be allowed. With {100, 0}, ST and WT reach
      // their amount prompts while SB, WB, S and SX only redraw the menu.
      bool allowed = command.keys.size() == 2 &&
                     ((command.keys[1] == 'T' && c.minutes_to_store > 0) ||
                      (command.keys[1] == 'B' && c.bytes_to_store > 0));
      if (allowed) {
        ASSERT_TRUE(s.caller.expect(command.amount_prompt));
        s.caller.send("0\r");  // an amount of 0 returns at once
      }
      ASSERT_TRUE(s.caller.expect("[L31] "));
      // Finding no [L32] among the skipped bytes shows that no store-time prompt slipped in before
      // the redrawn menu.
      EXPECT_EQ(s.caller.skipped().find("[L32]"), std::string::npos);
    }
    EXPECT_EQ(s.quit(), 0);
  }
}

TEST(StartUp, AShortConfigurationAndTheFirstOfTwoRowsAreUsed) {
  DoorBoard b;
  // Both rows match level 10, and row 3's empty menu shows that the first matching row wins.
  b.config.security_levels[3] = 10;  // row 3 (no services) before row 7
  b.config.security_levels[7] = 10;
  b.config.security_levels[0] = 99;
  b.write();
  DoorSession s(b);
  ASSERT_TRUE(s.caller.answer("[L51] ", "\r"));
  ASSERT_TRUE(s.caller.expect("[L52]\r\n\r\n\r\n[L31] "));
  EXPECT_EQ(s.quit(), 0);

  // 228 bytes: only the first 228 levels are there, every limit reads 0.
  DoorBoard shortcfg;
  shortcfg.write();
  auto cfg = read_all(shortcfg.door / "VALTREN.CFG");
  // Cutting the file to 228 bytes leaves only the levels; every limit reads 0, so the menu again
  // offers no services.
  cfg.resize(228);
  write_all(shortcfg.door / "VALTREN.CFG", cfg);
  DoorSession t(shortcfg);
  ASSERT_TRUE(t.caller.answer("[L51] ", "\r"));
  ASSERT_TRUE(t.caller.expect("[L52]\r\n\r\n\r\n[L31] "));
  EXPECT_EQ(t.quit(), 0);
}

TEST(StartUp, MTogglesColourForThisCallOnly) {
  DoorBoard b;
  b.write();
  // PCBOARD.SYS is read before the call, so the toggle can be shown to leave it unchanged.
  auto before = b.pcboard_now();
  DoorSession s(b);
  ASSERT_TRUE(s.to_menu());
  s.command("m");
  ASSERT_TRUE(s.caller.expect("m\r\n\x1b[0;37;40m[L19]"));
  ASSERT_TRUE(s.caller.expect("[L31] "));
  // With colour off, the redrawn menu holds no escape byte at all.
  EXPECT_EQ(s.caller.skipped().find('\x1b'), std::string::npos);
  s.command("M");
  ASSERT_TRUE(s.caller.expect("M\r\n\x1b[40m\x1b[2J\x1b[H[L19]"));
  ASSERT_TRUE(s.caller.expect("[L31] "));
  EXPECT_EQ(s.quit(), 0);
  EXPECT_EQ(b.pcboard_now(), before);
}

TEST(StartUp, GoodbyeHangsUpAfterLine53) {
  DoorBoard b;
  b.write();
  DoorSession s(b);
  ASSERT_TRUE(s.to_menu());
  s.command("g");
  EXPECT_EQ(s.caller.wait_exit(), 0);
  EXPECT_EQ(s.caller.rest(), "g\r\n\r\n\r\n[L53]\r\n\r\n");
}

TEST(StartUp, QuitReturnsToTheHost) {
  DoorBoard b;
  b.write();
  DoorSession s(b);
  ASSERT_TRUE(s.to_menu());
  EXPECT_EQ(s.quit(), 0);
  EXPECT_EQ(s.caller.rest(), "Q\r\n\r\n\r\nReturning To BBS!!");
}

TEST(StartUp, StdioCarriesTheCallToo) {
  DoorBoard b;
  b.write();
  DoorRun run = door_run(b);
  // The call runs over standard input and output instead of the socket used by default.
  run.stdio = true;
  DoorSession s(run);
  ASSERT_TRUE(s.to_menu());
  EXPECT_EQ(s.quit(), 0);
}

}  // namespace
}  // namespace valtren::testing
