// wait_for_input and wait_for_output: what wakes them, what they write,
// and that a keyboard which wakes them without a key does not make them spin.
#include "platform/wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "link_test_support.h"
#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace valtren {
namespace {

using namespace link_test;

// A keyboard on a pipe: each byte written is one key.
class PipeKeyboard : public LocalKeyboard {
public:
  // Only the read end is non-blocking, so key_waiting can try a read and return at once when no
  // byte is there.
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
  // Each call is counted in checks. At most one byte is held in pending_, and since 0 means empty,
  // a NUL byte never counts as a key.
  bool key_waiting() override {
    ++checks;
    if (!pending_) {
      char c;
      if (read(read_fd_, &c, 1) == 1) pending_ = static_cast<uint8_t>(c);
    }
    return pending_ != 0;
  }
  // Returns 0 when no key is waiting.
  uint16_t read_key() override {
    key_waiting();
    uint16_t key = pending_;
    pending_ = 0;
    return key;
  }
  // The wait polls this descriptor to learn when the keyboard may have a key.
  int wait_fd() const override { return read_fd_; }
  void press(char c) { ASSERT_EQ(write(write_fd_, &c, 1), 1); }
  // After this the read end polls as readable at EOF, yet key_waiting stays false, which is the
  // wake-up without a key that the spin test needs.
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
    // A raw socket link with no telnet; the far end, peer_, plays the caller.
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
  // With neither a link nor a keyboard there is nothing to wait on, and a zero timeout returns at
  // once.
  EXPECT_EQ(wait_for_input(nullptr, nullptr, 0), WaitResult::timeout) << "local mode, no console";
}

// Even a zero-length wait first sends the queued prompt, so the caller sees it before input is
// awaited.
TEST_F(Wait, FlushesOutputBeforeWaiting) {
  link_->send("Command? ");
  EXPECT_EQ(wait_for_input(link_.get(), nullptr, 0), WaitResult::timeout);
  EXPECT_EQ(read_available(peer_), "Command? ");
}

// The 60 s timeout is only a bound; each wait should end about 50 ms in, and the result names
// which source woke it.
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

// Neither call may block, since input is already there; once the keyboard has a key, it is
// reported ahead of the caller's buffered byte.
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

// The WILL TTYPE is read and answered with DONT TTYPE, but it leaves no data, so the wait runs to
// its 50 ms timeout.
TEST_F(Wait, TelnetNegotiationAloneIsNoInput) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto telnet = std::move(open_socket_link(fds[0], true).link);
  // Drains the opening negotiation so only the answer is read later.
  read_available(fds[1]);
  write_text(fds[1], "\xff\xfb\x18");  // WILL TTYPE: answered, nothing to read
  EXPECT_EQ(wait_for_input(telnet.get(), nullptr, 50), WaitResult::timeout);
  EXPECT_EQ(read_available(fds[1]), "\xff\xfe\x18");
  close(fds[1]);
}

// The unplugged keyboard wakes the poll at once every time with no key; 300 ms must pass without a
// busy loop.
TEST_F(Wait, KeyboardWakingWithoutAKeyDoesNotSpin) {
  PipeKeyboard keyboard;
  keyboard.unplug();
  EXPECT_EQ(wait_for_input(link_.get(), &keyboard, 300), WaitResult::timeout);
  // Resting the keyboard for 20 ms after each empty wake-up keeps this to a
  // few dozen checks; a spinning wait makes hundreds of thousands.
  EXPECT_LT(keyboard.checks, 200);
}

// A test clock is moved forward by the full 45000 ms instead of sleeping; with data waiting it is
// not moved, and a wall clock with data waiting also returns at once.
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

// Fills the link's line until the kernel takes no more: a caller who does
// not read.
void stall(CallerLink& link, int fd) {
  // A 4096-byte send buffer cannot take 1 MiB, so part of the send stays queued, as the false from
  // write_queued shows.
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  link.send(std::string(1 << 20, 'x'));
  ASSERT_FALSE(link.write_queued());
}

// A short prompt drains within a zero timeout; a stalled megabyte drains only as the reader thread
// takes it, after about 50 ms.
TEST_F(Wait, OutputWaitEndsWhenAllHasLeft) {
  link_->send("Menu: ");
  EXPECT_EQ(wait_for_output(*link_, nullptr, 0), WaitResult::output_drained);
  EXPECT_EQ(read_available(peer_), "Menu: ");

  stall(*link_, link_->wait_fd());
  const size_t queued = link_->queued_output();
  std::thread reader([&] {
    usleep(50000);
    EXPECT_EQ(read_exactly(peer_, (1 << 20)).size(), size_t(1 << 20));
  });
  EXPECT_EQ(wait_for_output(*link_, nullptr, 60000), WaitResult::output_drained);
  reader.join();
  EXPECT_GT(queued, 0u);
  EXPECT_EQ(link_->queued_output(), 0u);
}

// Runs in order: a timeout; a scripted key ending the wait; no keyboard, so keys are not watched;
// a test clock moved forward instead of blocking; a signal noted from another thread; then a
// hang-up.
TEST_F(Wait, OutputWaitThatCannotDrainEndsForKeyCarrierTimeOrSignal) {
  stall(*link_, link_->wait_fd());
  EXPECT_EQ(wait_for_output(*link_, nullptr, 30), WaitResult::timeout);

  ScriptedKeyboard keyboard;
  keyboard.push(keys::f8);
  EXPECT_EQ(wait_for_output(*link_, &keyboard, 60000), WaitResult::key);
  EXPECT_EQ(wait_for_output(*link_, nullptr, 30), WaitResult::timeout) << "keys not watched";

  TestClock clock;
  EXPECT_EQ(wait_for_output(*link_, nullptr, 45000, &clock), WaitResult::timeout);
  EXPECT_EQ(clock.monotonic_ms(), 45000) << "a test clock moves instead of blocking";

  std::thread sender([] {
    usleep(50000);
    note_end_signal(SIGTERM);
  });
  EXPECT_EQ(wait_for_output(*link_, nullptr, 60000), WaitResult::signal);
  sender.join();
  // The noted signal stays pending, so the input wait sees it too until take_end_signal removes
  // it.
  EXPECT_EQ(wait_for_input(link_.get(), nullptr, 60000), WaitResult::signal);
  EXPECT_EQ(take_end_signal(), SIGTERM);
  EXPECT_EQ(wait_for_output(*link_, nullptr, 0), WaitResult::timeout) << "taken";

  // What the caller types meanwhile is kept, and a hang-up behind it seen.
  write_text(peer_, "Q\r");
  std::thread hang([&] {
    usleep(50000);
    close(peer_);
    peer_ = -1;
  });
  // The "Q\r" typed before the hang-up is kept and read after the carrier loss ends the wait.
  EXPECT_EQ(wait_for_output(*link_, nullptr, 60000), WaitResult::carrier_lost);
  hang.join();
  EXPECT_EQ(link_->receive(), 'Q');
}

// output_still_ms takes the caller's time: the first look with output queued, at 5000, starts the
// count, so 65000 gives 60000. After the peer reads and write_queued moves bytes, the count
// restarts at 70000, so 71000 gives 1000; dropping the line empties the queue and gives 0.
TEST_F(Wait, OutputStandingStillIsTimedByTheCallersClock) {
  EXPECT_EQ(link_->output_still_ms(1000), 0) << "nothing queued";
  stall(*link_, link_->wait_fd());
  EXPECT_EQ(link_->output_still_ms(5000), 0) << "the first look starts the count";
  EXPECT_EQ(link_->output_still_ms(65000), 60000);
  read_available(peer_);  // the caller reads a little: output moved
  link_->write_queued();
  EXPECT_EQ(link_->output_still_ms(70000), 0);
  EXPECT_EQ(link_->output_still_ms(71000), 1000);
  link_->drop_line();  // or the close would wait a while for it
  EXPECT_EQ(link_->output_still_ms(72000), 0);
}

}  // namespace
}  // namespace valtren
