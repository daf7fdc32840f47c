// Hang-up and carrier against a modem with status lines, played by a device
// whose DCD follows a script: one that drops the carrier when DTR goes, one
// that drops it a little later, one that keeps it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/link_device.h"

namespace valtren {
namespace {

// Shared state that the test drives. ScriptedModem holds it by reference, so a test can flip dcd
// directly, and every DTR change the link makes is recorded in dtr_changes, in order.
struct ModemScript {
  bool dcd = true;
  int drop_after_looks = -1;  // DCD goes after this many looks once DTR is low
  bool drop_on_dtr_low = false;
  std::vector<bool> dtr_changes;
  int looks_while_low = 0;
};

class ScriptedModem : public LinkDevice {
public:
  ScriptedModem(int fd, ModemScript& script) : LinkDevice(fd, fd), script_(script) {}
  LinkKind kind() const override { return LinkKind::serial; }
  std::optional<bool> modem_carrier() override {
    // Looks are counted only while the last recorded DTR change is low. The post-increment
    // compares before counting, so with drop_after_looks 3 the fourth such look drops DCD. The
    // default of -1 never matches, so the carrier is kept.
    if (!script_.dtr_changes.empty() && !script_.dtr_changes.back()) {
      if (script_.looks_while_low++ == script_.drop_after_looks) script_.dcd = false;
    }
    return script_.dcd;
  }
  // With drop_on_dtr_low set, the carrier falls in the very call that lowers DTR, before the
  // link's first look.
  void set_dtr(bool up) override {
    script_.dtr_changes.push_back(up);
    if (!up && script_.drop_on_dtr_low) script_.dcd = false;
  }
  // A fixed 200 ms poll interval, which CarrierFollowsDcd expects the link to pass through
  // unchanged.
  int carrier_poll_ms() const override { return 200; }
  void close() override {
    ::close(in_fd_);
    in_fd_ = -1;
    mark_gone();
  }

private:
  ModemScript& script_;
};

class ModemHangUp : public ::testing::Test {
protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    peer_ = fds[1];
    // The socketpair's other end, peer_, plays the caller: tests write typed input into it and
    // read the link's output from it.
    link_ = std::make_unique<CallerLink>(std::make_unique<ScriptedModem>(fds[0], script_), false);
  }
  void TearDown() override {
    // The link goes first, so it is closed while the peer is still open.
    link_.reset();
    close(peer_);
  }
  ModemScript script_;
  int peer_ = -1;
  std::unique_ptr<CallerLink> link_;
  // hang_up waits on this clock, so monotonic_ms shows how long it waited without real time
  // passing.
  TestClock clock_;
};

TEST_F(ModemHangUp, CarrierFollowsDcd) {
  EXPECT_TRUE(link_->carrier_present());
  script_.dcd = false;
  EXPECT_FALSE(link_->carrier_present());
  script_.dcd = true;
  EXPECT_TRUE(link_->carrier_present()) << "a modem's carrier may come back";
  EXPECT_EQ(link_->carrier_poll_ms(), 200);
}

// DCD is gone at the first look, so DTR is raised again at once and the clock never moves.
TEST_F(ModemHangUp, ModemDroppingAtOnceGetsDtrBack) {
  script_.drop_on_dtr_low = true;
  link_->hang_up(clock_);
  EXPECT_EQ(script_.dtr_changes, (std::vector<bool>{false, true}));
  EXPECT_TRUE(link_->dtr());
  EXPECT_EQ(clock_.monotonic_ms(), 0);
}

// DCD drops on the fourth look, so the clock has moved, but by less than the full five ticks (275
// ms).
TEST_F(ModemHangUp, ModemDroppingLaterGetsDtrBackThen) {
  script_.drop_after_looks = 3;
  link_->hang_up(clock_);
  EXPECT_EQ(script_.dtr_changes, (std::vector<bool>{false, true}));
  EXPECT_GT(clock_.monotonic_ms(), 0);
  EXPECT_LT(clock_.monotonic_ms(), ticks_to_ms(5));
}

// The carrier never drops: hang_up waits the whole five ticks, then leaves DTR low instead of
// raising it.
TEST_F(ModemHangUp, ModemKeepingCarrierLeavesDtrLowAfterFiveTicks) {
  link_->hang_up(clock_);
  EXPECT_EQ(script_.dtr_changes, (std::vector<bool>{false}));
  EXPECT_FALSE(link_->dtr());
  EXPECT_EQ(clock_.monotonic_ms(), ticks_to_ms(5));
  EXPECT_TRUE(link_->carrier_present()) << "the modem says the carrier is still there";
}

// The "typed" input is purged, so receive gives 0. The goodbye sent before hang_up still reaches
// the peer as exactly 7 bytes, and the zeroed buffer keeps it a terminated C text for STREQ.
TEST_F(ModemHangUp, PurgesBothWaysButSendsTheGoodbyeFirst) {
  script_.drop_on_dtr_low = true;
  ASSERT_EQ(write(peer_, "typed", 5), 5);
  link_->send("Goodbye");
  link_->hang_up(clock_);
  EXPECT_EQ(link_->receive(), 0);
  char buffer[16] = {};
  ASSERT_EQ(read(peer_, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "Goodbye");
}

// Each toggle is recorded as exactly one DTR change.
TEST_F(ModemHangUp, ToggleDtrFlips) {
  link_->toggle_dtr();
  EXPECT_FALSE(link_->dtr());
  link_->toggle_dtr();
  EXPECT_TRUE(link_->dtr());
  EXPECT_EQ(script_.dtr_changes, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace valtren
