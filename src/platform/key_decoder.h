// Turns the bytes a terminal sends for keys into 16-bit BIOS key words.
// Pure: bytes and the time they arrived in, key words out.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valtren {

class KeyDecoder {
public:
  using Clock = std::chrono::steady_clock;
  // How long a lone ESC waits for the rest of a sequence before it counts
  // as the Esc key, unless set otherwise.
  static constexpr std::chrono::milliseconds default_esc_timeout{100};

  void set_esc_timeout(std::chrono::milliseconds timeout) { esc_timeout_ = timeout; }
  std::chrono::milliseconds esc_timeout() const { return esc_timeout_; }

  void feed(std::string_view bytes, Clock::time_point now);
  // The next whole key, or nothing while the bytes so far may still be the
  // start of a longer sequence (until esc_timeout() after its first byte).
  std::optional<uint16_t> next(Clock::time_point now);
  // When a partial sequence will be given up; nothing when none is pending.
  std::optional<Clock::time_point> deadline() const;
  bool empty() const { return pending_.empty(); }

private:
  std::chrono::milliseconds esc_timeout_ = default_esc_timeout;
  std::string pending_;
  Clock::time_point first_byte_at_{};  // when the oldest pending byte came
  Clock::time_point last_feed_at_{};
};

}  // namespace valtren
