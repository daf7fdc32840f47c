// The door on a sample board in tmux, local mode: real function keys on the
// sysop's terminal, checked on the captured screen and in the host's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <span>
#include <string>

#include "door_in_tmux.h"
#include "records/pcboard_sys.h"
#include "records/users_sys.h"

namespace valtren::console_e2e {
namespace {

// The fixed user record inside a whole USERS.SYS.
std::span<const uint8_t> user_record_of(const std::vector<uint8_t>& users_sys) {
  return std::span(users_sys).subspan(users_sys_header::size, users_sys_record::size);
}
std::span<uint8_t> user_record_of(std::vector<uint8_t>& users_sys) {
  return std::span(users_sys).subspan(users_sys_header::size, users_sys_record::size);
}

int16_t security_of(const std::vector<uint8_t>& users_sys) {
  return load(user_record_of(users_sys), users_sys_record::security_level);
}

TEST(ConsoleKeys, StatusPagesChatShellSwitchRegistrationAndLockOut) {
  if (!DoorInTmux::available()) GTEST_SKIP() << "tmux is not installed";
  DoorInTmux door;
  ASSERT_TRUE(door.make_board());
  const auto host = door.board() / "host";
  const auto users_before = file_bytes(host / "USERS.SYS");
  const std::string password = load(user_record_of(users_before), users_sys_record::password);
  ASSERT_FALSE(password.empty());
  ASSERT_TRUE(door.start({"COMSPEC=/bin/true"}));

  // Start-up: page 0 under the welcome screen.
  ASSERT_TRUE(door.wait_for("Press Enter to go on...")) << door.capture();
  ASSERT_TRUE(door.wait_for_row(23, "1 (Local) - DANA SCHAEFER - ")) << door.capture();
  EXPECT_NE(door.row(24).find("ALT-H=Help [Morlix]"), std::string::npos) << door.capture();

  // Alt-H: the key help page.
  door.keys({"M-h"});
  ASSERT_TRUE(door.wait_for_row(23, "1 Alt->            N=Next X=Dos")) << door.capture();
  EXPECT_EQ(door.row(24),
            "           2=LkOut        4=Bell 5=Shell 6=Reg 7=Alarm 8=HngUp          10=Chat");

  // F10: chat; what the sysop types shows; F10 again ends it.
  door.keys({"F10"});
  ASSERT_TRUE(door.wait_for("SYSOP   F10 to Exit Chat Mode..")) << door.capture();
  door.type("hi");
  ASSERT_TRUE(door.wait_for("Sysop Breaking In To Chat... hi")) << door.capture();
  door.keys({"F10"});
  ASSERT_TRUE(door.wait_for(" Ending Chat Mode...")) << door.capture();

  // F5: the shell (COMSPEC exits at once); the screen comes back whole.
  door.keys({"F5"});
  ASSERT_TRUE(door.wait_for("Sysop is back from DOS")) << door.capture();
  EXPECT_NE(door.capture().find("Sysop Breaking In To Chat... hi"), std::string::npos)
      << door.capture();
  EXPECT_EQ(door.row(23).rfind("1 Alt->", 0), 0u) << door.capture();

  // F4: page bell on, PCBOARD.SYS rewritten at once, page 0 back.
  door.keys({"F4"});
  ASSERT_TRUE(door.wait_for_row(23, "1 (Local)")) << door.capture();
  ASSERT_TRUE(DoorInTmux::wait_until([&] {
    auto pcboard = file_bytes(host / "PCBOARD.SYS");
    return pcboard.size() == pcboard_sys::size &&
           load(pcboard, pcboard_sys::page_bell) == pcboard_sys::on;
  }));

  // F6: registration; the password shows as asterisks only.
  door.keys({"F6"});
  ASSERT_TRUE(door.wait_for("Password (One Word Please!)?")) << door.capture();
  ASSERT_TRUE(door.wait_for("(" + std::string(password.size(), '*'))) << door.capture();
  EXPECT_EQ(door.capture().find(password), std::string::npos) << door.capture();
  for (int i = 0; i < 8; ++i) {
    door.keys({"Enter"});
    if (i < 7) {
      // Wait for each next question before answering it.
      const char* next[] = {"City and State Calling From?", "Business or Data Phone # Is?",
                            "Home Phone # Is?",             "Users Comment?",
                            "Sysop Comment?",               "Enter User's Security Level?",
                            "Exp. Reg. Security Level?"};
      ASSERT_TRUE(door.wait_for(next[i])) << door.capture();
    }
  }
  ASSERT_TRUE(DoorInTmux::wait_until([&] {
    const auto users = file_bytes(host / "USERS.SYS");
    return users.size() > users_sys_header::size && load(users, users_sys_header::written_flag) == 1;
  }));
  auto expected = users_before;
  store(expected, users_sys_header::written_flag, 1);
  EXPECT_EQ(file_bytes(host / "USERS.SYS"), expected);

  // F2: lock-out; security 0 written, the door returns to the host with 0.
  door.keys({"F2"});
  EXPECT_EQ(door.wait_for_exit(), 0);
  const auto users_after = file_bytes(host / "USERS.SYS");
  EXPECT_EQ(security_of(users_after), 0);
  store(user_record_of(expected), users_sys_record::security_level, 0);
  EXPECT_EQ(users_after, expected);
}

// F5 runs COMSPEC when set and not empty, else SHELL, else /bin/sh, found
// along PATH, with its own path as its only argument.
TEST(ConsoleKeys, ShellRunsTheSysopsInterpreter) {
  if (!DoorInTmux::available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* why;
    std::vector<std::string> environment;  // "@" stands for the script's path
    std::string ran;                        // expected "$0 $#"; "@" as above
  };
  const std::string deep = std::string(64, 'd');  // makes a path over 59 characters
  const Case cases[] = {
      {"COMSPEC first", {"COMSPEC=@", "SHELL=/bin/false"}, "@ 0"},
      {"empty COMSPEC: SHELL", {"COMSPEC=", "SHELL=@"}, "@ 0"},
      {"no COMSPEC: SHELL", {"-COMSPEC", "SHELL=@"}, "@ 0"},
      {"long COMSPEC used whole", {"COMSPEC=#"}, "# 0"},
      {"bare name found along PATH", {"COMSPEC=console-shell.sh", "PATH=%:/usr/bin:/bin"}, "@ 0"},
      // The value names a program; it is never handed to a shell.
      {"shell characters are part of the name", {"COMSPEC=@; echo x > %/injected"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DoorInTmux door;
    ASSERT_TRUE(door.make_board());
    const std::string marker = door.file("ran").string();
    const std::string script = door.file("console-shell.sh").string();
    std::ofstream(script) << "#!/bin/sh\necho \"$0 $#\" > '" << marker << "'\n";
    chmod(script.c_str(), 0755);
    std::filesystem::create_directories(door.file(deep));
    const std::string long_path = door.file(deep + "/console-shell.sh").string();
    std::filesystem::create_symlink(script, long_path);
    ASSERT_GT(long_path.size(), 59u);
    auto fill = [&](std::string text) {
      for (auto [mark, value] : {std::pair<char, std::string>{'@', script},
                                 {'#', long_path},
                                 {'%', door.file("").parent_path().string()}}) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
          text.replace(at, 1, value);
      }
      return text;
    };
    std::vector<std::string> environment;
    for (const std::string& e : c.environment) environment.push_back(fill(e));
    ASSERT_TRUE(door.start(environment));
    ASSERT_TRUE(door.wait_for("Press Enter to go on...")) << door.capture();
    door.keys({"F5"});
    ASSERT_TRUE(door.wait_for("Sysop is back from DOS")) << door.capture();
    EXPECT_EQ(text_of(marker), c.ran.empty() ? "" : fill(c.ran) + "\n");
    EXPECT_FALSE(std::filesystem::exists(door.file("injected")));
    door.keys({"F8"});
    EXPECT_EQ(door.wait_for_exit(), 0);
  }
}

}  // namespace
}  // namespace valtren::console_e2e
