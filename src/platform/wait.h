// The places a program blocks: a poll() on the caller's line, the local
// keyboard and the end signals, with a time-out, so that an idle door uses
// no CPU and a signal or a key is seen at once.
#pragma once

namespace valtren {

class CallerLink;
class Clock;
class LocalKeyboard;

enum class WaitResult { key, link_data, carrier_lost, timeout, signal, output_drained };

// Writes what the link has queued (as far as the kernel takes it, and again
// whenever it has room), then returns as soon as a local key or a caller's
// byte is waiting, the carrier is lost, an end signal is pending, or
// `timeout_ms` has passed (-1: no time-out). Either source may be null
// (local mode: no link). Checked in the order key, link data, carrier,
// signal.
// With a simulated clock (TestClock) nothing blocks: when nothing is ready
// the clock moves on by the time-out (a minute for -1) and the result is
// timeout, so in-process tests of a waiting door run at once.
WaitResult wait_for_input(CallerLink* link, LocalKeyboard* keyboard, int timeout_ms,
                          Clock* clock = nullptr);

// Waits for the link's queued output to leave: output_drained once nothing
// is queued; before that key (a local key is waiting; null `keyboard`: keys
// are not watched), carrier_lost, signal or timeout. What the caller types
// meanwhile is read into the link (so a hang-up shows) up to what it keeps.
// A simulated clock moves on by the time-out as above.
WaitResult wait_for_output(CallerLink& link, LocalKeyboard* keyboard, int timeout_ms,
                           Clock* clock = nullptr);

}  // namespace valtren
