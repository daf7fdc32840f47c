// The test clock moves only when told, in local time taken as UTC; the wall
// clock agrees with time().
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace valtren {
namespace {

TEST(TestClock, LocalTimeAndAdvancing) {
  TestClock clock;
  clock.set_local(2026, 12, 31, 23, 59, 30);
  std::tm t = clock.local_now();
  EXPECT_EQ(t.tm_year, 126);
  EXPECT_EQ(t.tm_mon, 11);
  EXPECT_EQ(t.tm_mday, 31);
  EXPECT_EQ(t.tm_hour, 23);
  EXPECT_EQ(t.tm_min, 59);
  std::time_t before = clock.now();
  clock.advance(45);  // over midnight into a new year
  EXPECT_EQ(clock.now(), before + 45);
  t = clock.local_now();
  EXPECT_EQ(t.tm_year, 127);
  EXPECT_EQ(t.tm_mon, 0);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_min, 0);
}

TEST(TestClock, SleepMovesBothClocksMillisecondsAddUp) {
  TestClock clock(1000);
  clock.sleep_ms(600);
  EXPECT_EQ(clock.now(), 1000);
  EXPECT_EQ(clock.monotonic_ms(), 600);
  clock.sleep_ms(600);
  EXPECT_EQ(clock.now(), 1001);
  EXPECT_EQ(clock.monotonic_ms(), 1200);
  clock.set(5000);  // the wall clock may jump; the monotonic one does not
  EXPECT_EQ(clock.now(), 5000);
  EXPECT_EQ(clock.monotonic_ms(), 1200);
}

TEST(TestClock, SixtyFourBitSeconds) {
  TestClock clock;
  clock.set_local(2040, 1, 1, 0, 0);
  EXPECT_GT(clock.now(), std::time_t{2147483647});
  EXPECT_EQ(clock.local_now().tm_year, 140);
}

TEST(WallClock, AgreesWithTime) {
  WallClock clock;
  std::time_t before = std::time(nullptr);
  std::time_t now = clock.now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, std::time(nullptr));
  int64_t m0 = clock.monotonic_ms();
  clock.sleep_ms(5);
  EXPECT_GE(clock.monotonic_ms(), m0 + 5);
}

TEST(Ticks, FiveTicksAreAboutAQuarterSecond) {
  EXPECT_EQ(ticks_to_ms(5), 275);
  EXPECT_EQ(ticks_to_ms(182), 10000);
}

}  // namespace
}  // namespace valtren
