// PCBOARD.SYS and USERS.SYS read and written in process on a test board:
// the fields taken at start, the write-backs that keep every other byte and
// each file's length, and what a failing write-back does.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/caller_output.h"
#include "door/display_files.h"
#include "door/door_main.h"
#include "door/host_files.h"
#include "door_board.h"
#include "in_process.h"
#include "records/little_endian.h"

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
  d.board.put_text(13, "2400 ");
  d.board.put_text(25, "MARY ANN       ");
  d.board.put_text(84, "MARY ANN SMITH");
  d.board.pcboard[11] = '7';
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
    d.board.put_text(13, c.field);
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
    le::put_u16(door.host.users_header, 8, c.entries);
    le::put_u16(door.host.users_header, 10, c.blocks);
    le::put_u16(door.host.users_header, 12, c.size);
    EXPECT_EQ(variable_block_length(door.host), c.length) << c.entries << " " << c.blocks;
  }
}

TEST(HostFiles, RewritingTheUserRecordKeepsTodaysDownloadCountAndEverythingElse) {
  BoardDoor d;
  d.board.set_variable_block(1, 1, 3);
  std::memcpy(d.board.record.data() + 26, "OLDTOWN\0XYZ", 11);  // an old tail after the zero
  d.board.record[150 + 10] = 0x5A;  // inside the sysop comment, after its text
  d.board.record[200] = 0x5B;       // a byte of no field the door writes
  d.start();
  auto before = d.board.users_now();
  set_bytes_downloaded_today(d.host, 12345);  // as a withdrawal of bytes leaves it
  d.host.user.city = "NEWTON";
  d.host.user.security_level = 0;
  d.host.user.password = "SECRET";
  rewrite_users_sys(d.io, d.figures, d.host);
  auto after = d.board.users_now();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(le::get_i32(after, 40 + 114), 12345);
  EXPECT_EQ(le::get_i16(after, 40 + 105), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data()) + 40 + 26), "NEWTON");
  for (int i = 26 + 6; i < 26 + 25; ++i)
    EXPECT_EQ(after[40 + i], 0) << "the rest of a text field is cleared: " << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data()) + 40 + 51), "SECRET");
  EXPECT_EQ(after[39], 1);
  for (std::size_t i = 258; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(after[40 + 160], 0) << "no old tail stays in any text field written";
  EXPECT_EQ(after[40 + 200], 0x5B) << "bytes the door does not interpret stay";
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
  d.host.pcboard_sys[8] = 'X';
  rewrite_pcboard_sys(d.sysop);
  auto now = d.board.pcboard_now();
  ASSERT_EQ(now.size(), 128u);
  EXPECT_EQ(now[8], 'X');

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
