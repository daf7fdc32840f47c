// The serial link on a pseudo-terminal: the settings it applies, raw bytes
// both ways, EOF/EIO as carrier loss, settings restored at close, hang-up
// on a line without modem status, and the open's failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "link_test_support.h"
#include "platform/caller_link.h"
#include "platform/clock.h"

namespace valtren {
namespace {

using namespace link_test;

// A pty pair: the link opens the slave by its path_, while master_ plays the far end of the line.
class SerialLink : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    path_ = ttyname(slave_);
    // Cooked, at 9600: what a login terminal would have.
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
    original_.c_lflag |= ICANON | ECHO;
    original_.c_oflag |= OPOST | ONLCR;
    cfsetispeed(&original_, B9600);
    cfsetospeed(&original_, B9600);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &original_), 0);
    // Read back after setting, so original_ holds what the kernel actually kept; the
    // restore-on-close checks compare against this.
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    link_.reset();
    // master_ is -1 when a test has already closed it to stand for the caller leaving.
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  void open_link(const char* settings = "2400N81") {
    auto opened = open_serial_link(path_, settings);
    ASSERT_TRUE(opened) << opened.detail;
    link_ = std::move(opened.link);
  }
  termios current() {
    termios t{};
    EXPECT_EQ(tcgetattr(slave_, &t), 0);
    return t;
  }
  std::string receive_all() {
    // receive gives 0 when nothing waits, so the loop ends there; a NUL byte in the input would
    // also end it.
    std::string out;
    while (uint8_t b = link_->receive()) out += static_cast<char>(b);
    return out;
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  termios original_{};
  std::unique_ptr<CallerLink> link_;
};

TEST_F(SerialLink, AppliesRateAndRawMode) {
  struct Case {
    const char* settings;
    speed_t speed;
    tcflag_t size;
    bool parity, two_stop;
  } cases[] = {
      {"2400N81", B2400, CS8, false, false},
      {"300N81", B300, CS8, false, false},
      {"19200N81", B19200, CS8, false, false},
      {"38400N81", B38400, CS8, false, false},
      {"115200N81", B115200, CS8, false, false},
      // A pty always runs 8 bits without parity, so 7E2 cannot be seen here.
  };
  // The link is reset at the end of each case; otherwise the next open of the same pty would be
  // refused as busy, as SecondOpenIsBusy shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    open_link(c.settings);
    termios t = current();
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(link_->kind(), LinkKind::serial);
    EXPECT_EQ(link_->carrier_poll_ms(), -1) << "a pty reports its hang-up itself";
    link_.reset();
  }
}

// Input: "\r\n" and a lone "\n" each become "\r", 0x7f becomes backspace 0x08, and 0xe9 passes. So
// "ab\r\n\xe9\x7f\n" arrives as "ab\r\xe9\b\r". Output goes out byte for byte.
TEST_F(SerialLink, BytesPassUnchangedButForEnter) {
  open_link();
  write_text(master_, "ab\r\n\xe9\x7f\n");
  EXPECT_EQ(receive_all(), "ab\r\xe9\b\r");
  link_->send("x\n\xff");
  link_->flush();
  EXPECT_EQ(read_available(master_, 1000), "x\n\xff") << "no output processing";
}

// Close puts back every flag word and the 9600 rate, and afterwards the link reports no carrier.
TEST_F(SerialLink, SettingsRestoredOnClose) {
  open_link();
  link_->close();
  termios t = current();
  EXPECT_EQ(t.c_iflag, original_.c_iflag);
  EXPECT_EQ(t.c_oflag, original_.c_oflag);
  EXPECT_EQ(t.c_cflag, original_.c_cflag);
  EXPECT_EQ(t.c_lflag, original_.c_lflag);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_FALSE(link_->carrier_present());
}

// A byte already received before the master closed is still handed out after the carrier is
// reported lost.
TEST_F(SerialLink, OtherSideClosedIsCarrierLoss) {
  open_link();
  EXPECT_TRUE(link_->carrier_present());
  write_text(master_, "G");
  ASSERT_TRUE(link_->input_waiting());
  close(master_);
  master_ = -1;
  EXPECT_FALSE(link_->carrier_present());
  EXPECT_EQ(link_->receive(), 'G');
  link_->send("lost");
  link_->flush();  // EIO: dropped, no crash, no block
}

// purge_receive drops what already sits in the kernel's queue, but bytes arriving afterwards are
// read normally.
TEST_F(SerialLink, PurgeReceiveDrainsTheKernel) {
  open_link();
  write_text(master_, "typed ahead");
  link_->purge_receive();
  EXPECT_EQ(link_->receive(), 0);
  write_text(master_, "Y");
  EXPECT_EQ(link_->receive(), 'Y');
}

// A pty gives no modem status, so hang_up waits the full five ticks, 275 ms on the test clock, and
// leaves DTR low.
TEST_F(SerialLink, HangUpWithoutModemStatusWaitsFiveTicks) {
  open_link();
  TestClock clock;
  int64_t started = clock.monotonic_ms();
  link_->send("Automatic Disconnect....");
  link_->hang_up(clock);
  EXPECT_EQ(clock.monotonic_ms() - started, ticks_to_ms(5));
  EXPECT_EQ(ticks_to_ms(5), 275);
  EXPECT_FALSE(link_->dtr()) << "the carrier was never seen to go";
  EXPECT_FALSE(link_->carrier_present()) << "but a hung-up pty counts as gone";
  // The text sent just before hang_up still reaches the far end.
  EXPECT_EQ(read_available(master_, 1000), "Automatic Disconnect....");
}

// On the wall clock the five-tick wait passes in real time, and hang_up must still return.
TEST_F(SerialLink, HangUpOnTheWallClockReturns) {
  open_link();
  WallClock clock;
  link_->hang_up(clock);
  EXPECT_FALSE(link_->carrier_present());
}

// With the master already closed, the first look sees the carrier gone: no time passes and DTR
// goes back up.
TEST_F(SerialLink, HangUpEndsEarlyWhenTheLineIsGone) {
  open_link();
  close(master_);
  master_ = -1;
  TestClock clock;
  link_->hang_up(clock);
  EXPECT_EQ(clock.monotonic_ms(), 0);
  EXPECT_TRUE(link_->dtr()) << "carrier went: DTR raised again";
}

// The first link is still open when the second open is tried.
TEST_F(SerialLink, SecondOpenIsBusy) {
  open_link();
  auto second = open_serial_link(path_, "2400N81");
  EXPECT_FALSE(second);
  EXPECT_EQ(second.error, OpenError::device_busy);
}

TEST_F(SerialLink, RefusedSettingsLeaveTheDeviceAlone) {
  struct Case {
    const char* settings;
    OpenError error;
  } cases[] = {
      {"   N81", OpenError::bad_line_settings},
      {"230400N81", OpenError::bad_line_settings},
      {"2400X81", OpenError::bad_line_settings},
      {"0N81", OpenError::bad_line_settings},  // a zero rate would hang up
  };
  // Every case is refused while parsing the settings; the unchanged c_lflag shows the pty was
  // never put into raw mode.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    auto opened = open_serial_link(path_, c.settings);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, c.error);
    termios t = current();
    EXPECT_EQ(t.c_lflag, original_.c_lflag);
  }
}

// A private temporary directory supplies a path that does not exist and a regular file. /dev/null
// is a device but not a terminal. Every refusal must carry a non-empty detail text.
TEST(SerialLinkOpen, DeviceFailuresHaveTheirOwnCodes) {
  char dir[] = "/tmp/linktestXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/plain";
  close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  struct Case {
    std::string path;
    OpenError error;
  } cases[] = {
      {std::string(dir) + "/missing", OpenError::device_missing},
      {file, OpenError::not_a_tty},
      {"/dev/null", OpenError::not_a_tty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto opened = open_serial_link(c.path, "2400N81");
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, c.error);
    EXPECT_FALSE(opened.detail.empty());
  }
  unlink(file.c_str());
  rmdir(dir);
}

TEST(SerialLinkOpen, ExitStatusesAreDistinctAndFree) {
  std::set<int> seen;
  for (OpenError e : {OpenError::bad_line_settings, OpenError::unsupported_rate,
                      OpenError::device_missing, OpenError::device_busy, OpenError::permission,
                      OpenError::not_a_tty, OpenError::device_error, OpenError::bad_socket,
                      OpenError::bad_address, OpenError::listen_failed, OpenError::accept_failed,
                      OpenError::stdio_failed}) {
    int status = static_cast<int>(e);
    EXPECT_TRUE(seen.insert(status).second) << status;
    EXPECT_GE(status, 2);
    EXPECT_LE(status, 255);
    EXPECT_NE(status, 99);
  }
}

// options.device overrides the port digit ('2' alone would choose /dev/ttyS1), and the detail
// names that path. A blank rate field is refused before any device is opened.
TEST(CallerLinkOptions, SerialDeviceFromPortDigitOrOption) {
  LinkOptions options;
  options.device = "/nonexistent/ttyX";
  auto opened = open_caller_link(options, '2', "2400 ");
  EXPECT_EQ(opened.error, OpenError::device_missing);
  EXPECT_NE(opened.detail.find("/nonexistent/ttyX"), std::string::npos);
  opened = open_caller_link(LinkOptions{}, '1', "     ");
  EXPECT_EQ(opened.error, OpenError::bad_line_settings) << "refused before any device is touched";
}

}  // namespace
}  // namespace valtren
