// Wall clock over time()/localtime_r() and CLOCK_MONOTONIC, and the test
// clock that moves only when told.
#include "platform/clock.h"

#include <cerrno>

namespace valtren {

std::time_t WallClock::now() { return std::time(nullptr); }

std::tm WallClock::local_time(std::time_t moment) {
  std::tm result{};
  localtime_r(&moment, &result);
  return result;
}

int64_t WallClock::monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

void WallClock::sleep_ms(int64_t ms) {
  if (ms <= 0) return;
  timespec left{static_cast<std::time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

TestClock::TestClock(std::time_t start) : wall_ms_(int64_t{start} * 1000) {}

std::time_t TestClock::now() {
  // Floor, so that a moment before 1970 still reads as a whole second back.
  int64_t s = wall_ms_ / 1000;
  if (wall_ms_ % 1000 < 0) --s;
  return static_cast<std::time_t>(s);
}

std::tm TestClock::local_time(std::time_t moment) {
  std::tm result{};
  gmtime_r(&moment, &result);
  return result;
}

void TestClock::set(std::time_t moment) { wall_ms_ = int64_t{moment} * 1000; }

void TestClock::set_local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  set(timegm(&t));
}

void TestClock::advance_ms(int64_t ms) {
  wall_ms_ += ms;
  monotonic_ms_ += ms;
}

}  // namespace valtren
