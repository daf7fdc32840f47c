// When the link looks at the line: a caller who hangs up is found by the
// next wait or flush, also behind keys still to be read, and a line end's
// purge throws away what came before the next flush and nothing after it.
// On a socket, on stdio pipes and on a stdio terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "link_test_support.h"
#include "platform/caller_link.h"
#include "platform/wait.h"

namespace valtren {
namespace {

using namespace link_test;

enum class Line { socket, stdio_pipes, stdio_terminal };

class CarrierLook : public ::testing::TestWithParam<Line> {
protected:
  void SetUp() override {
    int fds[2];
    LinkOpen opened;
    switch (GetParam()) {
      case Line::socket:
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        types_ = reads_ = fds[1];
        opened = open_socket_link(fds[0], false);
        break;
      case Line::stdio_pipes: {
        int out[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(pipe(out), 0);
        types_ = fds[1];
        reads_ = out[0];
        own_ = {fds[0], out[1]};
        opened = open_stdio_link(fds[0], out[1]);
        break;
      }
      case Line::stdio_terminal: {
        int slave = -1;
        ASSERT_EQ(openpty(&types_, &slave, nullptr, nullptr, nullptr), 0);
        reads_ = types_;
        own_ = {slave, -1};
        opened = open_stdio_link(slave, slave);
        break;
      }
    }
    ASSERT_TRUE(opened) << opened.detail;
    link_ = std::move(opened.link);
  }
  void TearDown() override {
    link_.reset();
    hang_up();
    for (int fd : own_)
      if (fd >= 0) close(fd);
  }
  // The caller goes: everything of theirs is closed.
  void hang_up() {
    if (reads_ >= 0 && reads_ != types_) close(reads_);
    if (types_ >= 0) close(types_);
    types_ = reads_ = -1;
  }
  WaitResult wait() { return wait_for_input(link_.get(), nullptr, 5000); }
  std::string receive_all() {
    std::string out;
    while (uint8_t b = link_->receive()) out += static_cast<char>(b);
    return out;
  }

  int types_ = -1, reads_ = -1;  // the caller's ends (one descriptor on a socket or pty)
  std::array<int, 2> own_{-1, -1};
  std::unique_ptr<CallerLink> link_;
};

TEST_P(CarrierLook, AHangUpIsFoundByTheNextWait) {
  ASSERT_TRUE(link_->carrier_seen());
  hang_up();
  EXPECT_EQ(wait(), WaitResult::carrier_lost);
  EXPECT_FALSE(link_->carrier_seen());
  EXPECT_FALSE(link_->carrier_present());
}

TEST_P(CarrierLook, AHangUpIsFoundByTheNextFlush) {
  link_->send("Menu\r\n");
  ASSERT_TRUE(link_->write_queued());
  EXPECT_EQ(read_available(reads_, 5000), "Menu\r\n");
  hang_up();
  link_->send("Your choice? ");
  link_->write_queued();  // output left since the last look: it looks first
  EXPECT_FALSE(link_->carrier_seen());
}

TEST_P(CarrierLook, KeysTypedBeforeAHangUpAreReadFirst) {
  write_text(types_, "ab\r");
  hang_up();
  // A terminal's hang-up throws away what the kernel held for it.
  if (GetParam() != Line::stdio_terminal) {
    EXPECT_EQ(wait(), WaitResult::link_data);
    EXPECT_EQ(receive_all(), "ab\r");
  }
  EXPECT_EQ(wait(), WaitResult::carrier_lost);
}

TEST_P(CarrierLook, ALineEndsPurgeTakesWhatCameBeforeTheNextFlushOnly) {
  for (bool output_follows : {true, false}) {
    SCOPED_TRACE(output_follows ? "output follows the purge" : "nothing queued");
    write_text(types_, "typed ahead");
    link_->purge_receive_at_next_look();
    if (output_follows) link_->send("\r\n");
    ASSERT_TRUE(link_->write_queued());
    EXPECT_EQ(read_available(reads_, output_follows ? 5000 : 0), output_follows ? "\r\n" : "");
    write_text(types_, "Y");
    EXPECT_EQ(wait(), WaitResult::link_data);
    EXPECT_EQ(receive_all(), "Y");
    EXPECT_TRUE(link_->carrier_seen());
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, CarrierLook,
                         ::testing::Values(Line::socket, Line::stdio_pipes, Line::stdio_terminal),
                         [](const auto& line_info) {
                           switch (line_info.param) {
                             case Line::socket: return "socket";
                             case Line::stdio_pipes: return "stdio_pipes";
                             case Line::stdio_terminal: return "stdio_terminal";
                           }
                           return "unknown";
                         });

}  // namespace
}  // namespace valtren
