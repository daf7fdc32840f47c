// Rates off the fixed termios list (14400, 28800) set exactly through the
// driver's custom-rate interface. Whether a pty takes such a rate depends on
// the kernel, so each case first asks the kernel directly on a spare pty;
// the link must then hold the rate exactly, or refuse it and leave the line
// as found. Only kernel calls here: <asm/termbits.h> cannot sit beside
// <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/caller_link.h"

namespace valtren {
namespace {

struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    path = ptsname(master);
    slave = open(path.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  termios2 settings() const {
    termios2 t{};
    EXPECT_EQ(ioctl(slave, TCGETS2, &t), 0);
    return t;
  }
};

// What the kernel does with `rate` on a pty, asked without the link.
bool kernel_holds_rate_on_a_pty(long rate) {
  Pty pty;
  if (pty.slave < 0) return false;
  termios2 t{};
  if (ioctl(pty.slave, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(rate);
  if (ioctl(pty.slave, TCSETS2, &t) != 0) return false;
  termios2 back{};
  return ioctl(pty.slave, TCGETS2, &back) == 0 && (back.c_cflag & CBAUD) == BOTHER &&
         back.c_ospeed == static_cast<speed_t>(rate);
}

TEST(SerialCustomRate, OffListRateHeldExactlyOrRefusedCleanly) {
  for (const char* settings : {"14400N81", "28800N81", "7200N81", "76800N81"}) {
    SCOPED_TRACE(settings);
    long rate = std::strtol(settings, nullptr, 10);
    bool kernel_takes_it = kernel_holds_rate_on_a_pty(rate);
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    // Cooked at 9600, as a login terminal would be.
    termios2 before = pty.settings();
    before.c_cflag = (before.c_cflag & ~(CBAUD | (CBAUD << IBSHIFT))) | B9600 | (B9600 << IBSHIFT);
    before.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(ioctl(pty.slave, TCSETS2, &before), 0);
    before = pty.settings();

    auto opened = open_serial_link(pty.path, settings);
    if (kernel_takes_it) {
      ASSERT_TRUE(opened) << opened.detail;
      termios2 t = pty.settings();
      EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
      EXPECT_EQ(t.c_ospeed, static_cast<speed_t>(rate));
      EXPECT_EQ(t.c_ispeed, static_cast<speed_t>(rate));
      EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
      EXPECT_TRUE(t.c_cflag & CLOCAL);
      EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG)) << "raw mode still set";
      opened.link->close();
      t = pty.settings();
      EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(B9600)) << "rate put back on close";
      EXPECT_EQ(t.c_ospeed, 9600u);
      EXPECT_EQ(t.c_lflag, before.c_lflag);
    } else {
      EXPECT_FALSE(opened);
      EXPECT_EQ(opened.error, OpenError::unsupported_rate) << opened.detail;
      termios2 t = pty.settings();
      EXPECT_EQ(t.c_cflag, before.c_cflag);
      EXPECT_EQ(t.c_lflag, before.c_lflag);
      EXPECT_EQ(t.c_ospeed, 9600u);
    }
  }
}

}  // namespace
}  // namespace valtren
