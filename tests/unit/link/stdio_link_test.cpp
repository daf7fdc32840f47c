// The stdio link over pipes: input, EOF as carrier loss, a broken output
// pipe, batching and hang-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
