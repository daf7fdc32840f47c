// wait_for_input: flush, check what is already buffered, then poll() the
// link and the keyboard until one has something or the time is up.
#include "platform/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace valtren {

namespace {

std::optional<WaitResult> ready(CallerLink* link, LocalKeyboard* keyboard) {
  if (keyboard && keyboard->key_waiting()) return WaitResult::key;
  if (link) {
    // The carrier check reads what has arrived, so data is looked for after
    // it: bytes it took in would otherwise wait for the poll's time-out.
    bool carrier = link->carrier_present();
    if (link->input_waiting()) return WaitResult::link_data;
    if (!carrier) return WaitResult::carrier_lost;
  }
  return std::nullopt;
}

int shorter(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

WaitResult wait_for_input(CallerLink* link, LocalKeyboard* keyboard, int timeout_ms,
                          Clock* test_clock) {
  if (test_clock && test_clock->simulated()) {
    if (link) link->flush();
    if (auto result = ready(link, keyboard)) return *result;
    if (link) link->flush();
    test_clock->sleep_ms(timeout_ms < 0 ? 60000 : timeout_ms);
    return WaitResult::timeout;
  }
  WallClock clock;
  const int64_t start = clock.monotonic_ms();
  // A keyboard descriptor that woke us without making a key (half an escape
  // sequence) is left out of the next poll for a moment, so it cannot spin.
  bool rest_keyboard = false;
  for (;;) {
    if (link) link->flush();  // also telnet answers made while reading
    if (auto result = ready(link, keyboard)) return *result;

    int slice = -1;
    if (timeout_ms >= 0) {
      int64_t left = timeout_ms - (clock.monotonic_ms() - start);
      if (left <= 0) return WaitResult::timeout;
      slice = static_cast<int>(left);
    }
    pollfd fds[2];
    int count = 0;
    int link_fd = link ? link->wait_fd() : -1;
    if (link_fd >= 0) fds[count++] = {link_fd, POLLIN, 0};
    if (link) slice = shorter(slice, link->carrier_poll_ms());
    int key_fd = keyboard ? keyboard->wait_fd() : -1;
    int key_index = -1;
    if (key_fd >= 0) {
      if (rest_keyboard) {
        slice = shorter(slice, 20);
      } else {
        key_index = count;
        fds[count++] = {key_fd, POLLIN, 0};
      }
    }
    rest_keyboard = false;
    if (poll(fds, count, slice) < 0 && errno != EINTR) {
      // Nothing sensible to poll (a bad descriptor): do not spin either.
      clock.sleep_ms(shorter(slice, 20));
    }
    if (key_index >= 0 && fds[key_index].revents != 0 && !keyboard->key_waiting())
      rest_keyboard = true;
  }
}

}  // namespace valtren
