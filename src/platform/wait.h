// The one place the door blocks for input: a poll() on the caller's line and
// the local keyboard with a time-out, so that an idle door uses no CPU.
#pragma once

namespace valtren {

class CallerLink;
class Clock;
class LocalKeyboard;

enum class WaitResult { key, link_data, carrier_lost, timeout };

// Flushes the link's output, then returns as soon as a local key or a
// caller's byte is waiting, the carrier is lost, or `timeout_ms` has passed
// (-1: no time-out). Either source may be null (local mode: no link).
// Checked in the order key, link data, carrier.
// With a simulated clock (TestClock) nothing blocks: when nothing is ready
// the clock moves on by the time-out (a minute for -1) and the result is
// timeout, so in-process tests of a waiting door run at once.
WaitResult wait_for_input(CallerLink* link, LocalKeyboard* keyboard, int timeout_ms,
                          Clock* clock = nullptr);

}  // namespace valtren
