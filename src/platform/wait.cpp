// wait_for_input and wait_for_output: write what is queued, check what is
// already there, then poll() the link, the keyboard and the end-signal pipe
// until one has something or the time is up. The line itself is read only
// when a poll saw news on it.
#include "platform/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/keyboard.h"

namespace valtren {

namespace {

enum class Want { input, output };

std::optional<WaitResult> ready(CallerLink* link, LocalKeyboard* keyboard, Want want) {
  if (link) {
    // Also telnet answers made while reading. Output "drained" into a line
    // that is gone was dropped: that is a lost carrier.
    bool drained = link->write_queued();
    if (want == Want::output && drained)
      return link->carrier_seen() ? WaitResult::output_drained : WaitResult::carrier_lost;
  }
  if (keyboard && keyboard->key_waiting()) return WaitResult::key;
  if (link) {
    // The carrier look reads what has arrived (that is how a hang-up
    // shows), so data is looked for after it. The line is read only after
    // a poll saw news on it: what came since the last read wakes the poll
    // at once.
    bool carrier = link->carrier_seen();
    if (want == Want::input && link->input_buffered()) return WaitResult::link_data;
    if (!carrier) return WaitResult::carrier_lost;
  }
  if (pending_end_signal() != 0) return WaitResult::signal;
  return std::nullopt;
}

int shorter(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

WaitResult wait_for(CallerLink* link, LocalKeyboard* keyboard, int timeout_ms, Clock* test_clock,
                    Want want) {
  if (test_clock && test_clock->simulated()) {
    if (link) link->line_may_have_changed();  // no poll watches the line here
    if (auto result = ready(link, keyboard, want)) return *result;
    test_clock->sleep_ms(timeout_ms < 0 ? 60000 : timeout_ms);
    return WaitResult::timeout;
  }
  WallClock clock;
  const int64_t start = clock.monotonic_ms();
  // A keyboard descriptor that woke us without making a key (half an escape
  // sequence) is left out of the next poll for a moment, so it cannot spin.
  bool rest_keyboard = false;
  bool polled = false;
  for (;;) {
    if (auto result = ready(link, keyboard, want)) return *result;

    // Even a wait that is over at once polls the line once: that is how
    // the link hears of what came since it last read.
    int slice = -1;
    if (timeout_ms >= 0) {
      int64_t left = timeout_ms - (clock.monotonic_ms() - start);
      if (left <= 0 && polled) return WaitResult::timeout;
      slice = static_cast<int>(std::max<int64_t>(left, 0));
    }
    polled = true;
    pollfd fds[4];
    int count = 0;
    int in_index = -1, out_index = -1;
    if (link) {
      // Waiting for output, input is read only while the link has room for
      // it; the rest stays in the kernel and does not wake us.
      int in_fd = link->wait_fd();
      if (in_fd >= 0 && (want == Want::input || !link->input_full())) {
        in_index = count;
        fds[count++] = {in_fd, POLLIN | POLLRDHUP, 0};
      }
      int out_fd = link->output_fd();
      if (out_fd >= 0 && link->queued_output() > 0) {
        out_index = count;
        fds[count++] = {out_fd, POLLOUT, 0};
      }
      slice = shorter(slice, link->carrier_poll_ms());
    }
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
    int signal_index = -1;
    if (int signal_fd = end_signal_fd(); signal_fd >= 0) {
      signal_index = count;
      fds[count++] = {signal_fd, POLLIN, 0};
    }
    rest_keyboard = false;
    const int polled_count = poll(fds, static_cast<nfds_t>(count), slice);
    if (polled_count < 0 && errno != EINTR) {
      // Nothing sensible to poll (a bad descriptor): do not spin either.
      clock.sleep_ms(shorter(slice, 20));
    }
    if (link) {
      short news = polled_count > 0 && in_index >= 0 ? fds[in_index].revents : 0;
      // An output descriptor in error is news on the line as well.
      if (polled_count > 0 && out_index >= 0) news |= fds[out_index].revents & (POLLERR | POLLHUP | POLLNVAL);
      link->line_polled(in_index >= 0 && polled_count >= 0, news);
    }
    if (key_index >= 0 && fds[key_index].revents != 0 && !keyboard->key_waiting())
      rest_keyboard = true;
    if (signal_index >= 0 && fds[signal_index].revents != 0 && pending_end_signal() == 0)
      clear_stale_end_signal_wake();
  }
}

}  // namespace

WaitResult wait_for_input(CallerLink* link, LocalKeyboard* keyboard, int timeout_ms,
                          Clock* test_clock) {
  return wait_for(link, keyboard, timeout_ms, test_clock, Want::input);
}

WaitResult wait_for_output(CallerLink& link, LocalKeyboard* keyboard, int timeout_ms,
                           Clock* test_clock) {
  return wait_for(&link, keyboard, timeout_ms, test_clock, Want::output);
}

}  // namespace valtren
