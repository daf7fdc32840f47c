// The door's clocks: wall-clock seconds and local time for the time limit and
// date texts, and a monotonic millisecond count for short deadlines.
#pragma once
#include <cstdint>
#include <ctime>

namespace valtren {

// 18.2 ticks a second, the rate the old kit's deadlines counted in.
constexpr int64_t ticks_to_ms(int64_t ticks) { return (ticks * 10000 + 181) / 182; }

class Clock {
public:
  virtual ~Clock() = default;
  // Seconds since 1970.
  virtual std::time_t now() = 0;
  // The broken-down local time of a moment (tm_year counts from 1900,
  // tm_mon from 0, as std::tm does).
  virtual std::tm local_time(std::time_t moment) = 0;
  std::tm local_now() { return local_time(now()); }
  // Milliseconds from an arbitrary start; never goes back.
  virtual int64_t monotonic_ms() = 0;
  // Sleeps without using the CPU (a test clock just moves on).
  virtual void sleep_ms(int64_t ms) = 0;
  // True for a clock that only moves when told: waits must not block on it.
  virtual bool simulated() const { return false; }
};

// The system clock, read through time() and localtime_r() so that faketime
// moves it for tests of the real programs.
class WallClock : public Clock {
public:
  std::time_t now() override;
  std::tm local_time(std::time_t moment) override;
  int64_t monotonic_ms() override;
  void sleep_ms(int64_t ms) override;
};

// A clock that moves only when told. Local time is taken as UTC so that tests
// do not depend on the machine's time zone.
class TestClock : public Clock {
public:
  explicit TestClock(std::time_t start = 1765540800);  // 12-12-25 12:00:00
  std::time_t now() override;
  std::tm local_time(std::time_t moment) override;
  int64_t monotonic_ms() override { return monotonic_ms_; }
  // Moves both clocks on.
  void sleep_ms(int64_t ms) override { advance_ms(ms); }
  bool simulated() const override { return true; }

  void set(std::time_t moment);  // wall clock only
  void set_local(int year, int month, int day, int hour, int minute, int second = 0);
  void advance(int64_t seconds) { advance_ms(seconds * 1000); }
  void advance_ms(int64_t ms);

private:
  int64_t wall_ms_;
  int64_t monotonic_ms_ = 0;
};

}  // namespace valtren
