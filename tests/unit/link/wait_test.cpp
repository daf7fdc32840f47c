// wait_for_input: what wakes it, what it flushes, and that a keyboard which
// wakes it without a key does not make it spin.
#include "platform/wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "link_test_support.h"
#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace valtren {
namespace {

using namespace link_test;

// A keyboard on a pipe: each byte written is one key.
class PipeKeyboard : public LocalKeyboard {
public:
  PipeKeyboard() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    fcntl(read_fd_, F_SETFL, O_NONBLOCK);
  }
  ~PipeKeyboard() override {
    close(read_fd_);
    if (write_fd_ >= 0) close(write_fd_);
  }
  bool key_waiting() override {
    ++checks;
    if (!pending_) {
      char c;
      if (read(read_fd_, &c, 1) == 1) pending_ = static_cast<uint8_t>(c);
    }
    return pending_ != 0;
  }
  uint16_t read_key() override {
    key_waiting();
    uint16_t key = pending_;
    pending_ = 0;
    return key;
  }
  int wait_fd() const override { return read_fd_; }
  void press(char c) { ASSERT_EQ(write(write_fd_, &c, 1), 1); }
  void unplug() {  // the descriptor stays readable (EOF) with no key ever
    close(write_fd_);
    write_fd_ = -1;
  }
  int checks = 0;

private:
  int read_fd_, write_fd_;
  uint16_t pending_ = 0;
};

class Wait : public ::testing::Test {
protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    peer_ = fds[1];
    link_ = std::move(open_socket_link(fds[0], false).link);
    ASSERT_TRUE(link_);
  }
  void TearDown() override {
    link_.reset();
    if (peer_ >= 0) close(peer_);
  }
  int peer_ = -1;
  std::unique_ptr<CallerLink> link_;
};

TEST_F(Wait, TimesOutWhenNothingComes) {
  EXPECT_EQ(wait_for_input(link_.get(), nullptr, 30), WaitResult::timeout);
  EXPECT_EQ(wait_for_input(nullptr, nullptr, 0), WaitResult::timeout) << "local mode, no console";
}

TEST_F(Wait, FlushesOutputBeforeWaiting) {
  link_->send("Command? ");
  EXPECT_EQ(wait_for_input(link_.get(), nullptr, 0), WaitResult::timeout);
  EXPECT_EQ(read_available(peer_), "Command? ");
}

TEST_F(Wait, WakesForTheCallerAndTheKeyboard) {
  PipeKeyboard keyboard;
  std::thread typist([&] {
    usleep(50000);
    write_text(peer_, "S");
  });
  EXPECT_EQ(wait_for_input(link_.get(), &keyboard, 60000), WaitResult::link_data);
  typist.join();
  EXPECT_EQ(link_->receive(), 'S');

  std::thread sysop([&] {
    usleep(50000);
    keyboard.press('k');
  });
  EXPECT_EQ(wait_for_input(link_.get(), &keyboard, 60000), WaitResult::key);
  sysop.join();
  EXPECT_EQ(keyboard.read_key(), 'k');
}

TEST_F(Wait, BufferedInputAnswersAtOnceKeyFirst) {
  ScriptedKeyboard keyboard;
  write_text(peer_, "x");
  ASSERT_TRUE(link_->input_waiting());
  EXPECT_EQ(wait_for_input(link_.get(), &keyboard, -1), WaitResult::link_data);
  keyboard.push(keys::f1);
  EXPECT_EQ(wait_for_input(link_.get(), &keyboard, -1), WaitResult::key);
}

TEST_F(Wait, CarrierLossEndsTheWait) {
  std::thread hang([&] {
    usleep(50000);
    close(peer_);
    peer_ = -1;
  });
  EXPECT_EQ(wait_for_input(link_.get(), nullptr, 60000), WaitResult::carrier_lost);
  hang.join();
}

TEST_F(Wait, TelnetNegotiationAloneIsNoInput) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto telnet = std::move(open_socket_link(fds[0], true).link);
  read_available(fds[1]);
  write_text(fds[1], "\xff\xfb\x18");  // WILL TTYPE: answered, nothing to read
  EXPECT_EQ(wait_for_input(telnet.get(), nullptr, 50), WaitResult::timeout);
  EXPECT_EQ(read_available(fds[1]), "\xff\xfe\x18");
  close(fds[1]);
}

TEST_F(Wait, KeyboardWakingWithoutAKeyDoesNotSpin) {
  PipeKeyboard keyboard;
  keyboard.unplug();
  EXPECT_EQ(wait_for_input(link_.get(), &keyboard, 300), WaitResult::timeout);
  // Resting the keyboard for 20 ms after each empty wake-up keeps this to a
  // few dozen checks; a spinning wait makes hundreds of thousands.
  EXPECT_LT(keyboard.checks, 200);
}

TEST_F(Wait, TestClockMovesInsteadOfBlocking) {
  TestClock clock;
  link_->send("Minutes? ");
  EXPECT_EQ(wait_for_input(link_.get(), nullptr, 45000, &clock), WaitResult::timeout);
  EXPECT_EQ(clock.monotonic_ms(), 45000);
  EXPECT_EQ(read_available(peer_), "Minutes? ");
  write_text(peer_, "5");
  EXPECT_EQ(wait_for_input(link_.get(), nullptr, 45000, &clock), WaitResult::link_data);
  EXPECT_EQ(clock.monotonic_ms(), 45000) << "no time passes when input is there";
  WallClock wall;  // a real clock changes nothing
  EXPECT_EQ(wait_for_input(link_.get(), nullptr, 10, &wall), WaitResult::link_data);
}

}  // namespace
}  // namespace valtren
