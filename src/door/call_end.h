// The one way out of a call: every ending (quit, goodbye, time limit,
// carrier loss, lock-out, disconnect, a refusal at start, a signal, a
// stall) says its own words and then calls end_call.
#pragma once

namespace valtren {

struct CallDevices;

// Thrown by end_call and caught only by whoever ran the call (main through
// run_door, or a test). Carries the process's exit status.
struct CallEnded {
  int status = 0;
};

// Closes the caller's port; harmless when none is open (local mode, before
// the open, after the close).
void close_port(CallDevices& io);

// Ends the call with `status`: its end line goes to the transaction log,
// the port is closed, then CallEnded unwinds to whoever ran the call. Nothing is written to the host files here; every
// change was written when it was made.
[[noreturn]] void end_call(CallDevices& io, int status);

}  // namespace valtren
