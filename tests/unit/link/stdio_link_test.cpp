// The stdio link over pipes, a pty and a socket: input, EOF as carrier
// loss, a broken output pipe, batching, hang-up, a reader who stops, and the
// descriptors and terminal given back as found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "link_test_support.h"
#include "platform/caller_link.h"
#include "platform/clock.h"

namespace valtren {
namespace {

using namespace link_test;

class StdioLink : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(pipe(in_), 0);
    ASSERT_EQ(pipe(out_), 0);
    auto opened = open_stdio_link(in_[0], out_[1]);
    ASSERT_TRUE(opened) << opened.detail;
    link_ = std::move(opened.link);
  }
  void TearDown() override {
    link_.reset();
    for (int fd : {in_[0], in_[1], out_[0], out_[1]})
      if (fd >= 0) close(fd);
  }
  void close_fd(int& fd) {
    close(fd);
    fd = -1;
  }
  std::string receive_all() {
    std::string out;
    while (uint8_t b = link_->receive()) out += static_cast<char>(b);
    return out;
  }

  int in_[2]{-1, -1}, out_[2]{-1, -1};  // caller types into in_[1], reads out_[0]
  std::unique_ptr<CallerLink> link_;
};

TEST_F(StdioLink, ReadsKeysWithoutBlocking) {
  EXPECT_EQ(link_->kind(), LinkKind::stdio);
  EXPECT_EQ(link_->receive(), 0) << "empty pipe";
  write_text(in_[1], "ST\r\n\x7f");
  EXPECT_EQ(receive_all(), "ST\r\b");
  EXPECT_TRUE(link_->carrier_present());
}

TEST_F(StdioLink, EofOfInputIsCarrierLoss) {
  write_text(in_[1], "Q\r");
  close_fd(in_[1]);
  EXPECT_FALSE(link_->carrier_present());
  EXPECT_EQ(receive_all(), "Q\r");
}

TEST_F(StdioLink, BrokenOutputPipeIsCarrierLossNotSignal) {
  close_fd(out_[0]);
  link_->send("Hello");
  link_->flush();  // EPIPE; SIGPIPE would have killed the test
  EXPECT_FALSE(link_->carrier_present());
}

TEST_F(StdioLink, OutputBatchedUntilFlush) {
  for (char c : std::string("Press Enter")) link_->send(static_cast<uint8_t>(c));
  EXPECT_FALSE(readable(out_[0]));
  link_->flush();
  EXPECT_EQ(link_->write_calls(), 1u);
  EXPECT_EQ(read_available(out_[0]), "Press Enter");
}

TEST_F(StdioLink, HangUpEndsTheCallAndFlushesFirst) {
  TestClock clock;
  link_->send("Goodbye");
  link_->hang_up(clock);
  EXPECT_FALSE(link_->carrier_present());
  EXPECT_EQ(read_available(out_[0]), "Goodbye");
  link_->send("nothing more");
  link_->close();
  EXPECT_EQ(read_available(out_[0]), "");
  EXPECT_NE(fcntl(out_[1], F_GETFD), -1) << "the descriptors stay open";
}

TEST_F(StdioLink, AReaderWhoStopsNeverBlocksTheDoor) {
  link_->send(std::string(1 << 20, 'x'));  // far more than a pipe holds
  EXPECT_FALSE(link_->write_queued()) << "returned at once, the rest queued";
  EXPECT_GT(link_->queued_output(), 0u);
  EXPECT_TRUE(link_->carrier_present());
  link_->flush(100);  // the way out waits only while bytes leave
  EXPECT_FALSE(link_->carrier_present());
  EXPECT_EQ(link_->queued_output(), 0u);
  link_->close();
  EXPECT_EQ(fcntl(out_[1], F_GETFL) & O_NONBLOCK, 0) << "not left non-blocking";
  EXPECT_EQ(fcntl(in_[0], F_GETFL) & O_NONBLOCK, 0);
}

TEST(StdioLinkOpen, ATerminalAndItsFlagsAreGivenBackAsFound) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const int flags_before = fcntl(slave, F_GETFL);
  {
    auto opened = open_stdio_link(slave, slave);
    ASSERT_TRUE(opened) << opened.detail;
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw while the call runs";
    EXPECT_NE(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
    opened.link->send("bye");
    opened.link->close();
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(fcntl(slave, F_GETFL), flags_before);
  char buffer[8] = {};
  EXPECT_EQ(read(master, buffer, sizeof buffer), 3);
  close(master);
  close(slave);
}

// inetd, socat and systemd hand over a socket shared with them: it is read
// and written without waiting, and its flags are never touched, so a door
// that dies leaves nothing changed on it.
TEST(StdioLinkOpen, ASocketIsServedWithoutChangingItsFlags) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int flags_before = fcntl(fds[0], F_GETFL);
  {
    auto opened = open_stdio_link(fds[0], fds[0]);
    ASSERT_TRUE(opened) << opened.detail;
    CallerLink& link = *opened.link;
    EXPECT_EQ(fcntl(fds[0], F_GETFL), flags_before) << "flags as found while the call runs";
    EXPECT_EQ(link.receive(), 0) << "no key: no wait";
    ASSERT_EQ(write(fds[1], "k", 1), 1);
    EXPECT_EQ(link.receive(), 'k');
    link.send(std::string(1 << 20, 'x'));  // far more than the socket holds
    EXPECT_FALSE(link.write_queued()) << "returned at once, the rest queued";
    EXPECT_GT(link.queued_output(), 0u);
    shutdown(fds[1], SHUT_WR);
    EXPECT_EQ(link.receive(), 0);
    EXPECT_FALSE(link.carrier_present()) << "the caller's end of input";
    link.close();
  }
  EXPECT_EQ(fcntl(fds[0], F_GETFL), flags_before);
  close(fds[0]);
  close(fds[1]);
}

TEST(StdioLinkOpen, ClosedDescriptorRefused) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  auto opened = open_stdio_link(fds[0], fds[1]);
  EXPECT_FALSE(opened);
  EXPECT_EQ(opened.error, OpenError::stdio_failed);
  close(fds[1]);
}

}  // namespace
}  // namespace valtren
