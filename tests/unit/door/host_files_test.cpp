// PCBOARD.SYS and USERS.SYS read and written in process on a test board:
// the fields taken at start, the write-backs that keep every other byte and
// each file's length, and what a failing write-back does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <span>
#include <vector>

#include "door/caller_output.h"
#include "door/display_files.h"
#include "door/door_main.h"
#include "door/host_files.h"
#include "door/sysop_keys.h"
#include "door_board.h"
#include "in_process.h"
#include "records/pcboard_sys.h"
#include "records/users_sys.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

struct BoardDoor : InProcessDoor {
  DoorBoard board;
  explicit BoardDoor(CallServices services = {}) : InProcessDoor(services) {
    io.ansi_mode = false;  // as at the door's start
    host.host_dir = board.host.string() + "/";
    texts.work_dir = board.door.string();
  }
  void start() {
    board.write();
    read_host_files(io, host);
    parse_pcboard_sys(io, host, figures);
    read_bank_record(io, host, figures);
  }
};

TEST(HostFiles, TheCallsFieldsComeFromPcboardSys) {
  BoardDoor d;
  store(d.board.pcboard, pcboard_sys::port_speed, "2400 ");
  store(d.board.pcboard, pcboard_sys::first_name, "MARY ANN       ");
  store(d.board.pcboard, pcboard_sys::full_name, "MARY ANN SMITH");
  store(d.board.pcboard, pcboard_sys::graphics, "7");
  d.board.set_minutes_left(42);
  d.start();
  EXPECT_FALSE(d.io.ansi_mode) << "only Y turns colour on";
  EXPECT_FALSE(d.io.local_mode);
  EXPECT_EQ(d.host.call.port_speed, "2400");
  EXPECT_EQ(d.host.call.first_name, "MARY");
  EXPECT_EQ(d.host.call.full_name, "MARY ANN SMITH");
  EXPECT_EQ(d.host.call.connect_speed, "9600");
  EXPECT_EQ(d.figures.minutes_left, 42);
  EXPECT_EQ(d.figures.time_end, d.clock.now() + 42 * 60);
  EXPECT_EQ(d.host.user.city, "SPRINGFIELD");
  EXPECT_EQ(d.host.user.security_level, 10);
}

TEST(HostFiles, PortSpeedFieldIsCutAtItsBlanks) {
  struct Case {
    const char* field;
    const char* speed;
  } cases[] = {{"2400 ", "2400"}, {"300  ", "300"}, {"19200", "19200"}, {"     ", "   "}, {"12 4 ", "12 4"},
               {"300 9", "300"}};  // a blank 4th character is cut whatever the 5th
  for (const Case& c : cases) {
    BoardDoor d;
    store(d.board.pcboard, pcboard_sys::port_speed, c.field);
    d.start();
    EXPECT_EQ(d.host.call.port_speed, c.speed) << c.field;
  }
}

TEST(HostFiles, AConnectSpeedBeginningWithLIsALocalCall) {
  BoardDoor d;
  d.board.set_local();
  d.start();
  EXPECT_TRUE(d.io.local_mode);
}

TEST(HostFiles, TheVariableBlockIsSizedInSixteenBitProducts) {
  struct Case {
    uint16_t entries, blocks, size;
    uint32_t length;
  } cases[] = {{0, 0, 0, 0}, {3, 2, 5, 22}, {0x4000, 0, 0, 0}, {0x4001, 0, 0, 4},
               {0, 300, 300, 90000 - 65536}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFC + 1}};
  for (const Case& c : cases) {
    InProcessDoor door;
    store(door.host.users_header, users_sys_header::entry_count, c.entries);
    store(door.host.users_header, users_sys_header::block_count, c.blocks);
    store(door.host.users_header, users_sys_header::block_size, c.size);
    EXPECT_EQ(variable_block_length(door.host), c.length) << c.entries << " " << c.blocks;
  }
}

TEST(HostFiles, RewritingTheUserRecordKeepsTodaysDownloadCountAndEverythingElse) {
  BoardDoor d;
  d.board.set_variable_block(1, 1, 3);
  namespace f = users_sys_record;
  const std::string old_city("OLDTOWN\0XYZ", 11);  // an old tail after the zero
  store(d.board.record, f::city, old_city);
  // Inside the sysop comment, after its text.
  const std::size_t comment_tail = f::sysop_comment.offset + 11;
  d.board.record[comment_tail] = 0x5A;
  // A byte of no field the door writes.
  const std::size_t foreign = f::users_inf_record.place().end() - 1;
  d.board.record[foreign] = 0x5B;
  d.start();
  auto before = d.board.users_now();
  set_bytes_downloaded_today(d.host, 12345);  // as a withdrawal of bytes leaves it
  d.host.user.city = "NEWTON";
  d.host.user.security_level = 0;
  d.host.user.password = "SECRET";
  rewrite_users_sys(d.io, d.figures, d.host);
  auto after = d.board.users_now();
  ASSERT_EQ(after.size(), before.size());
  const auto record = d.board.record_now();
  EXPECT_EQ(load(record, f::bytes_downloaded_today), 12345);
  EXPECT_EQ(load(record, f::security_level), 0);
  EXPECT_EQ(load(record, f::city), "NEWTON");
  for (std::size_t i = f::city.offset + 6; i < f::city.place().end(); ++i)
    EXPECT_EQ(record[i], 0) << "the rest of a text field is cleared: " << i;
  EXPECT_EQ(load(record, f::password), "SECRET");
  EXPECT_EQ(load(after, users_sys_header::written_flag), 1);
  const std::size_t behind_record = users_sys_header::size + users_sys_record::size;
  for (std::size_t i = behind_record; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(record[comment_tail], 0) << "no old tail stays in any text field written";
  EXPECT_EQ(record[foreign], 0x5B) << "bytes the door does not interpret stay";
}

// Every byte of both files a pattern without a zero (so every text fills its
// field), and bytes past the records: after the door has read them, changed
// what a transaction, a switch key and a lock-out change, and written every
// part back, the files differ from the host's only in those fields.
TEST(HostFiles, ARoundTripChangesOnlyTheFieldsTheDoorChanges) {
  namespace call = pcboard_sys;
  namespace header = users_sys_header;
  namespace record = users_sys_record;
  auto pattern = [](std::span<uint8_t> bytes, unsigned seed) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>(0x21 + (seed + i * 37) % 94);
  };
  BoardDoor d;
  d.connect_caller();
  pattern(d.board.pcboard, 1);
  store(d.board.pcboard, call::page_bell, call::off);
  pattern(d.board.header, 2);
  pattern(d.board.record, 3);
  d.board.set_variable_block(3, 2, 5);
  const DateText today = date_text_of(d.clock.local_now());
  for (DateText* date : {&d.board.bank.date_time_stored, &d.board.bank.date_bytes_stored,
                         &d.board.bank.date_time_used, &d.board.bank.date_bytes_used})
    *date = today;  // nothing for the door to prepare
  d.board.bank.time_balance = 40;
  d.board.write();
  const std::vector<uint8_t> tail{'T', 'A', 'I', 'L'};  // host bytes past the records
  auto pcboard_before = d.board.pcboard_now();
  auto users_before = d.board.users_now();
  pcboard_before.insert(pcboard_before.end(), tail.begin(), tail.end());
  users_before.insert(users_before.end(), tail.begin(), tail.end());
  write_all(d.board.pcboard_path(), pcboard_before);
  write_all(d.board.users_path(), users_before);

  read_host_files(d.io, d.host);
  parse_pcboard_sys(d.io, d.host, d.figures);
  read_bank_record(d.io, d.host, d.figures);
  set_host_minute_adjust(d.host, -10);
  set_bytes_downloaded_today(d.host, 54321);
  d.figures.bank.time_balance = 50;
  ASSERT_TRUE(write_bank_record(d.io, d.figures, d.host));
  ASSERT_TRUE(write_pcboard_sys(d.io, d.figures, d.host));
  toggle_page_bell(d.sysop);
  d.host.user.city = "NEWTON";
  d.host.user.security_level = 0;
  ASSERT_TRUE(rewrite_users_sys(d.io, d.figures, d.host));

  auto pcboard_expected = pcboard_before;
  store(pcboard_expected, call::minute_adjustment, -10);
  store(pcboard_expected, call::page_bell, call::on);
  auto users_expected = users_before;
  store(users_expected, header::written_flag, 1);
  const auto user_record = std::span(users_expected).subspan(header::size, record::size);
  store(user_record, record::bytes_downloaded_today, 54321);
  store(user_record, record::city, "NEWTON");
  store(user_record, record::security_level, 0);
  const auto bank = std::span(users_expected).subspan(d.board.bank_offset(), BankRecord::size);
  store(bank, bank_fields::time_balance, 50);

  const auto pcboard_after = d.board.pcboard_now();
  const auto users_after = d.board.users_now();
  ASSERT_EQ(pcboard_after.size(), pcboard_expected.size());
  ASSERT_EQ(users_after.size(), users_expected.size());
  for (std::size_t i = 0; i < pcboard_after.size(); ++i)
    EXPECT_EQ(int{pcboard_after[i]}, int{pcboard_expected[i]}) << "PCBOARD.SYS byte " << i;
  for (std::size_t i = 0; i < users_after.size(); ++i)
    EXPECT_EQ(int{users_after[i]}, int{users_expected[i]}) << "USERS.SYS byte " << i;
}

TEST(HostFiles, AWriteBackThatCannotOpenItsFileIsReportedAndTheCallGoesOn) {
  BoardDoor d;
  d.connect_caller();
  d.start();
  fs::remove(d.board.pcboard_path());
  fs::remove(d.board.users_path());
  write_pcboard_sys(d.io, d.figures, d.host);
  write_bank_record(d.io, d.figures, d.host);
  std::string pcboard = d.board.host.string() + "/PCBOARD.SYS";
  std::string users = d.board.host.string() + "/USERS.SYS";
  EXPECT_EQ(d.caller_received(), "\r\nCouldn't Open [" + pcboard + "] File\r\n");
  ASSERT_EQ(d.io.sysop_notices.size(), 1u);
  EXPECT_EQ(d.io.sysop_notices[0], "Couldn't Open [" + users + "] File") << "the sysop's eyes only";
  EXPECT_FALSE(fs::exists(d.board.pcboard_path())) << "a write-back never creates a file";
  EXPECT_FALSE(fs::exists(d.board.users_path()));
}

TEST(HostFiles, RecreatingPcboardSysWritesTheImageOrEndsTheCall) {
  BoardDoor d;
  d.start();
  fs::remove(d.board.pcboard_path());
  store(d.host.pcboard_sys, pcboard_sys::sysop_flag, "X");
  rewrite_pcboard_sys(d.sysop);
  auto now = d.board.pcboard_now();
  ASSERT_EQ(now.size(), pcboard_sys::size);
  EXPECT_EQ(load(now, pcboard_sys::sysop_flag), "X");

  d.host.host_dir = (d.board.dir / "gone").string() + "/";
  try {
    rewrite_pcboard_sys(d.sysop);
    FAIL() << "the call should have ended";
  } catch (const CallEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_EQ(d.io.sysop_notices.back(), "Sysop --> PCBoard.SYS file missing!!\n\n");
}

TEST(HostFiles, TheBankRecordIsPreparedForToday) {
  BoardDoor d;
  d.board.bank.time_used_today = -5;
  d.board.bank.bytes_used_today = 700;
  d.board.bank.date_bytes_stored = date_text_of(d.clock.local_now());
  d.start();
  EXPECT_EQ(date_string(d.figures.bank.date_time_stored), "01-01-80");
  EXPECT_EQ(d.figures.bank.time_used_today, 0);
  EXPECT_EQ(d.figures.bank.bytes_used_today, 700);
  EXPECT_EQ(date_string(d.figures.today), "12-12-25") << "the test clock's day, year modulo 100";
}

TEST(PromptText, TheLanguagesFileOrVALTEXTIsReadWhenItIsAPlainFile) {
  TempDir dir;
  const fs::path fifo = dir / "VALTEXT.FIFO";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "VALTEXT.DIR");
  write_file(dir / "valtext.spa", std::string("spanish\r\n"));
  write_file(dir / "valtext", std::string("english\x1a"));
  struct Case {
    const char* language;
    const char* name;      // the file's name as the door reports it
    const char* text;      // what it read
    const char* reason;
  };
  const std::vector<Case> cases = {
      {".SPA", "VALTEXT.SPA", "spanish\n", "the language's file, found ignoring case"},
      {".ENG", "VALTEXT", "english", "no such language file: VALTEXT"},
      {".FIFO", "VALTEXT", "english", "a pipe in the language file's place is passed over"},
      {".DIR", "VALTEXT", "english", "so is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    DoorTexts texts;
    texts.work_dir = dir.path().string();
    HostImages host;
    store(host.pcboard_sys, pcboard_sys::language, c.language);
    PromptTextFile file = read_prompt_text(texts, host);
    EXPECT_EQ(file.name, c.name);
    ASSERT_TRUE(file.text) << file.text.error().text;
    EXPECT_EQ(*file.text, c.text);
  }

  // A pipe in VALTEXT's own place leaves none: the door says it is missing.
  fs::remove(dir / "valtext");
  ASSERT_EQ(mkfifo((dir / "VALTEXT").c_str(), 0600), 0);
  DoorTexts texts;
  texts.work_dir = dir.path().string();
  PromptTextFile missing = read_prompt_text(texts, HostImages{});
  ASSERT_FALSE(missing.text);
  EXPECT_EQ(missing.text.error().code, ENOENT);
  EXPECT_EQ(missing.path, dir / "VALTEXT");
}

TEST(DisplayFiles, ThePlainVersionIsTriedOnlyWhenSharedOpensWork) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared);
    BoardDoor d;
    d.connect_caller();
    d.board.display_files = {{"LOCKOUT", "plain lockout\n"}};
    d.board.write();
    d.io.ansi_mode = true;
    d.texts.shared_open_ok = shared;
    show_display_file(d.io, d.figures, d.texts, "LOCKOUT");
    std::string expected = shared ? "\r\n\r\nplain lockout\r\n"
                                  : "\r\n\r\n\x1b[1;37;40mNotify Sysop \x1b[1;33;40m[LOCKOUTG] "
                                    "\x1b[1;37;40mFile is Missing?\r\n";
    EXPECT_EQ(d.caller_received(), expected);
  }
}

TEST(DisplayFiles, WithoutColourTheColourVersionIsNeverRead) {
  BoardDoor d;
  d.connect_caller();
  d.board.display_files = {{"LOCKOUTG", "colour\n"}};
  d.board.write();
  d.texts.shared_open_ok = true;
  show_display_file(d.io, d.figures, d.texts, "LOCKOUT");
  EXPECT_EQ(d.caller_received(), "\r\n\r\nNotify Sysop [LOCKOUT] File is Missing?\r\n");
}

// An opener that answers with what the test gives it and notes what it was
// asked for.
class TestOpener : public LinkOpener {
public:
  explicit TestOpener(LinkOpen answer) : answer_(std::move(answer)) {}
  LinkOpen open(char port_digit, std::string_view rate_field) override {
    ++opens;
    digit = port_digit;
    rate = rate_field;
    return std::move(answer_);
  }
  int opens = 0;
  char digit = 0;
  std::string rate;

private:
  LinkOpen answer_;
};

TEST(WholeCall, ALocalCallRunsOnTheLocalKeyboardAlone) {
  TestOpener opener{LinkOpen{}};
  BoardDoor d({.link_opener = &opener});
  d.board.set_local();
  d.board.write();
  for (const char* answer : {"\r", "ST\r", "10\r", "\r", "Q\r"}) d.keys.type(answer);
  int status = run_door(d.call, {d.board.host.string(), "no"});
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(d.io.video_via_bios);
  EXPECT_EQ(d.board.bank_now().time_balance, 10);
  EXPECT_EQ(d.board.minute_adjust_now(), -10);
  EXPECT_NE(d.screen.text_dump().find("Returning To BBS!!"), std::string::npos) << d.screen.text_dump();
  EXPECT_TRUE(fs::exists(d.board.door / "TEST.$$$"));
  EXPECT_EQ(opener.opens, 0) << "no port in local mode";
}

TEST(WholeCall, AFailedOpenEndsWithItsCode) {
  LinkOpen failed;
  failed.error = OpenError::device_busy;
  TestOpener opener(std::move(failed));
  BoardDoor d({.link_opener = &opener});
  d.board.write();
  EXPECT_EQ(run_door(d.call, {d.board.host.string(), "YES"}), 5);
  EXPECT_EQ(opener.opens, 1);
  EXPECT_EQ(opener.digit, '1');
  EXPECT_EQ(opener.rate, "9600 ");
  EXPECT_EQ(d.io.sysop_notices.front(), "Can't Open Com Port\n\r");
}

}  // namespace
}  // namespace valtren::testing
