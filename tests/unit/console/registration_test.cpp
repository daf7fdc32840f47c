// On-line registration end to end in process: the caller's side of a
// socket pair gets every question, USERS.SYS is checked byte by byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "console_fixture.h"
#include "door/call_guards.h"
#include "door/door_port.h"
#include "door/registration.h"
#include "door/sysop_keys.h"
#include "platform/keys.h"
#include "records/users_sys.h"

namespace valtren {
namespace {

using testing::ConsoleCall;
using testing::FixtureCall;
using testing::user_record_of;
namespace f = users_sys_record;

void type(ScriptedKeyboard& keyboard, std::string_view text) {
  for (char c : text) keyboard.push(static_cast<uint8_t>(c));
  keyboard.push(keys::enter);
}

const std::string blanks30(30, ' ');

// What the caller receives for the fixture's values, colour off.
std::string questions_for_fixture(const std::string& security, const std::string& expired) {
  return "On-Line Registration Being Performed - Please Wait \r\n"
         "(Do Not Touch Keyboard)\r\n"
         "Password (One Word Please!)? \r\n(*********   )" + blanks30 +
         "\r\nCity and State Calling From? \r\n(SPRINGFIELD, IL         )" + blanks30 +
         "\r\nBusiness or Data Phone # Is? (217-555-0100 )\r\n" + blanks30 +
         "\r\n            Home Phone # Is? (217-555-0199 )\r\n" + blanks30 +
         "\r\n              Users Comment? (LIKES FILES                   )\r\n" + blanks30 +
         "\r\n              Sysop Comment? (PAID UNTIL JAN                )\r\n" + blanks30 +
         "\r\nEnter User's Security Level? (" + security + ")\r\n" + blanks30 +
         "\r\n   Exp. Reg. Security Level? (" + expired + ")\r\n" + blanks30;
}

// A text of the user record in a USERS.SYS file's bytes.
std::string text_of(const std::vector<uint8_t>& file, ZeroText field) {
  return load(user_record_of(file), field);
}

TEST(Registration, EnterEverywhereKeepsEveryFieldAndWritesTheAdjustedLevel) {
  ConsoleCall call(FixtureCall{.remote = true});
  const auto before = call.users_file();
  dispatch_sysop_key(call.sysop, keys::alt_f9);  // 20 -> 15, no file written
  EXPECT_EQ(call.users_file(), before);
  for (int i = 0; i < 8; ++i) call.scripted.push(keys::enter);
  call.console.status_page = 2;

  dispatch_sysop_key(call.sysop, keys::f6);
  flush_output(call.io, call.figures);

  auto expected = before;
  store(expected, users_sys_header::written_flag, 1);
  store(user_record_of(expected), f::security_level, 15);
  EXPECT_EQ(call.users_file(), expected);
  EXPECT_EQ(call.caller->gather(200), questions_for_fixture("15 ", "10 "));
  EXPECT_EQ(call.console.status_page, 0);
}

TEST(Registration, NewValuesWithTheSecretNeverShown) {
  ConsoleCall call(FixtureCall{.remote = true});
  const auto before = call.users_file();
  type(call.scripted, "sEcret-1x");
  type(call.scripted, "AUSTIN, TX");
  type(call.scripted, "512-555-1111");
  type(call.scripted, "512-555-2222");
  type(call.scripted, "NEW COMMENT");
  type(call.scripted, "CHECKED");
  type(call.scripted, "5x");
  type(call.scripted, "abc");

  dispatch_sysop_key(call.sysop, keys::f6);
  flush_output(call.io, call.figures);

  const auto after = call.users_file();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(text_of(after, f::password), "SECRET-1X");  // stored as the host keeps it
  EXPECT_EQ(text_of(after, f::city), "AUSTIN, TX");
  EXPECT_EQ(text_of(after, f::business_phone), "512-555-1111");
  EXPECT_EQ(text_of(after, f::home_phone), "512-555-2222");
  EXPECT_EQ(text_of(after, f::user_comment), "NEW COMMENT");
  EXPECT_EQ(text_of(after, f::sysop_comment), "CHECKED");
  EXPECT_EQ(load(user_record_of(after), f::security_level), 5);  // "5x"
  EXPECT_EQ(load(user_record_of(after), f::expired_level), 0);   // "abc"
  EXPECT_EQ(load(after, users_sys_header::written_flag), 1);
  // The variable block and the bank record are not touched.
  constexpr auto behind_record =
      static_cast<std::ptrdiff_t>(users_sys_header::size + users_sys_record::size);
  EXPECT_TRUE(std::equal(after.begin() + behind_record, after.end(), before.begin() + behind_record));

  const std::string& caller = call.caller->gather(200);
  const std::string screen = call.screen.text_dump();
  for (const char* secret : {"sEcret", "SECRET", "OLDSECRET"}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(caller.find(secret), std::string::npos);
    EXPECT_EQ(screen.find(secret), std::string::npos);
  }
  // Nine asterisks for the old password, then the nine typed ones.
  EXPECT_NE(caller.find("\r\n(*********   )" + blanks30 + "*********\r\n"), std::string::npos)
      << caller;
  EXPECT_NE(caller.find(blanks30 + "AUSTIN, TX\r\n"), std::string::npos);
  // Page 0 shows the new city and level.
  EXPECT_EQ(call.screen.row_text(23).rfind("4 (28800) - DANA SCHAEFER - AUSTIN, TX ", 0), 0u);
  EXPECT_NE(call.screen.row_text(24).find("=5  "), std::string::npos);
}

TEST(Registration, SecretAnswerFollowsTheAnswerRules) {
  struct Case {
    const char* why;
    std::vector<uint16_t> keys;
    const char* stored;
    const char* echoed;  // what follows the 30 blanks, to the caller
  } cases[] = {
      {"backspace takes one back", {'a', 'b', 8, 'c', keys::enter}, "AC", "**\b*"},
      {"thirteenth character rings the bell",
       {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', keys::enter},
       "123456789012", "************\a"},
      {"escape ends like enter", {'x', 'y', keys::esc}, "XY", "**"},
      {"control character rings the bell", {'q', 1, keys::enter}, "Q", "*\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ConsoleCall call(FixtureCall{.remote = true});
    for (uint16_t key : c.keys) call.scripted.push(key);
    for (int i = 0; i < 7; ++i) call.scripted.push(keys::enter);
    dispatch_sysop_key(call.sysop, keys::f6);
    flush_output(call.io, call.figures);
    EXPECT_EQ(text_of(call.users_file(), f::password), c.stored);
    const std::string& caller = call.caller->gather(200);
    EXPECT_NE(caller.find("   )" + blanks30 + c.echoed + "\r\nCity"), std::string::npos) << caller;
  }
}

TEST(Registration, LocalModeMasksTheTypedPassword) {
  ConsoleCall call;  // local
  type(call.scripted, "hidden");
  for (int i = 0; i < 7; ++i) call.scripted.push(keys::enter);
  dispatch_sysop_key(call.sysop, keys::f6);
  EXPECT_EQ(text_of(call.users_file(), f::password), "HIDDEN");
  const std::string screen = call.screen.text_dump();
  EXPECT_EQ(screen.find("hidden"), std::string::npos);
  EXPECT_EQ(screen.find("HIDDEN"), std::string::npos);
}

TEST(Registration, F6InsideAQuestionStartsASecondRegistration) {
  ConsoleCall call(FixtureCall{.remote = true});
  call.scripted.push(keys::f6);  // during the first question
  type(call.scripted, "INNER");  // the inner registration's password
  for (int i = 0; i < 7; ++i) call.scripted.push(keys::enter);
  type(call.scripted, "OUTER");  // back in the outer password question
  for (int i = 0; i < 7; ++i) call.scripted.push(keys::enter);

  dispatch_sysop_key(call.sysop, keys::f6);
  flush_output(call.io, call.figures);

  EXPECT_FALSE(call.scripted.key_waiting());
  EXPECT_EQ(text_of(call.users_file(), f::password), "OUTER");
  const std::string& caller = call.caller->gather(200);
  const size_t first = caller.find("On-Line Registration Being Performed");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(caller.find("On-Line Registration Being Performed", first + 1), std::string::npos);
}

// A scripted keyboard that can act on the caller's line when a given key is
// about to be taken, hold its keys back while a condition holds, and run a
// check before handing out a key. Its wait descriptor is always readable, so
// the door's wait returns at once instead of sleeping towards the next minute.
class HookedKeyboard : public ScriptedKeyboard {
public:
  HookedKeyboard() {
    if (::pipe(fds_) == 0) {
      ssize_t n = ::write(fds_[1], "x", 1);
      (void)n;
    }
  }
  ~HookedKeyboard() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void push(uint16_t key) {
    ScriptedKeyboard::push(key);
    pending_.push_back(key);
  }
  // Runs `hook` the first time key_waiting() is asked with `hook_key` next.
  uint16_t hook_key = 0;
  std::function<void()> hook;
  // While this answers true, no key is waiting.
  std::function<bool()> hold_keys;
  // Runs `before_read[i]` just before the i-th key (from 0) is handed out.
  std::map<int, std::function<void()>> before_read;

  bool key_waiting() override {
    if (hook && !pending_.empty() && pending_.front() == hook_key) {
      auto run = std::move(hook);
      hook = nullptr;
      run();
      return ScriptedKeyboard::key_waiting();
    }
    if (hold_keys && hold_keys()) return false;
    return ScriptedKeyboard::key_waiting();
  }
  uint16_t read_key() override {
    auto found = before_read.find(reads_++);
    if (found != before_read.end()) found->second();
    if (!pending_.empty()) pending_.pop_front();
    return ScriptedKeyboard::read_key();
  }
  int wait_fd() const override { return fds_[0]; }

private:
  int fds_[2] = {-1, -1};
  std::deque<uint16_t> pending_;
  int reads_ = 0;
};

// As for every answer, a local function key drops what the caller typed
// before it: here the caller's "z" comes while the sysop presses F1 (a key
// without action) in the password question, and must not become the
// password.
TEST(Registration, LocalFunctionKeyInThePasswordQuestionDropsTheCallersBytes) {
  HookedKeyboard keyboard;
  ConsoleCall call(FixtureCall{.remote = true}, &keyboard);
  keyboard.hook_key = keys::f1;
  keyboard.hook = [&] {
    call.caller->type("z");
    // The sysop's next keys wait until the door has read or dropped the "z".
    keyboard.hold_keys = [&] { return call.io.link->input_waiting(); };
  };
  keyboard.push(keys::f1);
  for (int i = 0; i < 8; ++i) keyboard.push(keys::enter);

  dispatch_sysop_key(call.sysop, keys::f6);

  EXPECT_EQ(text_of(call.users_file(), f::password), "OLDSECRET");
}

// The user-details page shows the phones and comments as the record holds
// them and the password as the working copy, also while registration has
// changed a working value that is not written yet.
TEST(Registration, DetailsPageDuringRegistrationShowsTheRecordsPhonesAndWorkingPassword) {
  HookedKeyboard keyboard;
  ConsoleCall call(FixtureCall{.remote = true}, &keyboard);
  for (uint16_t key : {uint16_t('a'), uint16_t('b'), uint16_t('c'), keys::enter, keys::enter,
                       uint16_t('5'), uint16_t('5'), uint16_t('5'), keys::enter, keys::alt_h,
                       keys::alt_h})
    keyboard.push(key);
  for (int i = 0; i < 6; ++i) keyboard.push(keys::enter);
  std::string row23;
  keyboard.before_read[11] = [&] { row23 = call.screen.row_text(23); };

  dispatch_sysop_key(call.sysop, keys::f6);

  EXPECT_EQ(row23,
            "4  217-555-0100  / 217-555-0199   E/D: 02-01-25  P/W: ***                       ");
  EXPECT_EQ(text_of(call.users_file(), f::business_phone), "555");
  EXPECT_EQ(text_of(call.users_file(), f::password), "ABC");
}

TEST(Registration, UsersSysMissingIsReportedAndTheCallGoesOn) {
  ConsoleCall call;  // local
  std::filesystem::remove(call.dir / "USERS.SYS");
  for (int i = 0; i < 8; ++i) call.scripted.push(keys::enter);
  EXPECT_NO_THROW(dispatch_sysop_key(call.sysop, keys::f6));
  EXPECT_FALSE(std::filesystem::exists(call.dir / "USERS.SYS"));
  const std::string expected = "Couldn't Open [" + call.host.host_dir + "USERS.SYS] File";
  EXPECT_NE(call.screen.text_dump().find(expected.substr(0, 40)), std::string::npos)
      << call.screen.text_dump();
}

// A shorter text leaves nothing of the longer one it replaces: the rest of
// every text field the door writes is zero, so no old password can be read
// from the file; the bytes of the record the door does not write stay.
TEST(Registration, AShorterTextLeavesNoTailOfTheOldOne) {
  ConsoleCall call;
  const auto before = call.users_file();
  type(call.scripted, "abc");    // over OLDSECRET
  type(call.scripted, "ROME");   // over SPRINGFIELD, IL
  for (int i = 0; i < 6; ++i) call.scripted.push(keys::enter);

  dispatch_sysop_key(call.sysop, keys::f6);

  const auto after = call.users_file();
  ASSERT_EQ(after.size(), before.size());
  struct Field {
    ZeroText field;
    const char* text;
  } fields[] = {{f::password, "ABC"},
                {f::city, "ROME"},
                {f::business_phone, "217-555-0100"},
                {f::user_comment, "LIKES FILES"}};
  for (const Field& t : fields) {
    SCOPED_TRACE(t.text);
    std::string expected(t.text);
    expected.resize(t.field.width, '\0');
    EXPECT_EQ(field_chars(user_record_of(after), t.field.place()), expected);
  }
  // Bytes of fields the door carries through, the last of the host's own.
  for (size_t i : {f::expert_mode.offset, f::protocol.offset, f::page_length.offset,
                   f::delete_flag.offset, f::users_inf_record.place().end() - 1,
                   f::reserved.place().end() - 1})
    EXPECT_EQ(user_record_of(after)[i], user_record_of(before)[i]) << i;
}

// USERS.SYS that cannot take the write (a full device in its place): the
// file keeps the old record, the working values go back to it, and both
// screens say that nothing was changed; the sysop sees why.
TEST(Registration, AWriteThatFailsKeepsTheOldValuesEverywhere) {
  ConsoleCall call(FixtureCall{.remote = true});
  const auto before = call.users_file();
  const UserFields old_fields = call.host.user;
  const auto old_record = call.host.users_record;
  type(call.scripted, "newpass");
  type(call.scripted, "ROME");
  for (int i = 0; i < 6; ++i) call.scripted.push(keys::enter);
  const std::filesystem::path users = call.dir / "USERS.SYS", aside = call.dir / "USERS.OLD";
  std::filesystem::rename(users, aside);
  std::filesystem::create_symlink("/dev/full", users);

  EXPECT_NO_THROW(dispatch_sysop_key(call.sysop, keys::f6));
  flush_output(call.io, call.figures);

  std::filesystem::remove(users);
  std::filesystem::rename(aside, users);
  EXPECT_EQ(call.users_file(), before);
  EXPECT_EQ(call.host.user.password, old_fields.password);
  EXPECT_EQ(call.host.user.city, old_fields.city);
  EXPECT_EQ(call.host.users_record, old_record);
  const std::string& caller = call.caller->gather(200);
  EXPECT_NE(caller.find("Sorry, this could not be saved: nothing was changed.\r\n"), std::string::npos)
      << caller;
  EXPECT_NE(call.screen.text_dump().find("nothing was changed"), std::string::npos);
  ASSERT_EQ(call.io.sysop_notices.size(), 1u);
  EXPECT_EQ(call.io.sysop_notices[0],
            "Sysop-> " + call.host.host_dir +
                "USERS.SYS: writing the user record failed: No space left on device\r\n");
  // Page 0 shows the city the file still holds.
  EXPECT_EQ(call.screen.row_text(23).rfind("4 (28800) - DANA SCHAEFER - SPRINGFIELD, IL ", 0), 0u);
}

TEST(Registration, ColourCodesReachTheCallerWhenAnsiIsOn) {
  ConsoleCall call(FixtureCall{.remote = true, .ansi = true});
  for (int i = 0; i < 8; ++i) call.scripted.push(keys::enter);
  dispatch_sysop_key(call.sysop, keys::f6);
  flush_output(call.io, call.figures);
  const std::string& caller = call.caller->gather(200);
  EXPECT_EQ(caller.rfind("\x1b[40m\x1b[2J\x1b[H\x1b[1;37;40mOn-Line Registration Being Performed", 0), 0u)
      << caller;
  EXPECT_NE(caller.find("\x1b[1;36;40m(Do Not Touch Keyboard)"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[1;37;40mPassword (One Word Please!)? \r\n\x1b[1;36;40m(*********"),
            std::string::npos);
  EXPECT_NE(caller.find("\x1b[1;37;40m              Sysop Comment? \x1b[1;34;40m(PAID"),
            std::string::npos);
  // Registration ends with a clear screen for the caller, as it began.
  const size_t last_clear = caller.rfind("\x1b[40m\x1b[2J\x1b[H");
  EXPECT_NE(last_clear, 0u);
  EXPECT_EQ(last_clear + 12, caller.size());
}

}  // namespace
}  // namespace valtren
