// SIGTERM, SIGINT and SIGHUP only noted when they come, so that a program
// ends in order at its next wait instead of in the middle of a write.
#pragma once

namespace valtren {

// Installs the handlers (once). A signal the program was started with
// ignored (SIGHUP under nohup) stays ignored.
void catch_end_signals();

// The signal noted and not yet taken, or 0.
int pending_end_signal();
// The pending signal, now taken (0 when none).
int take_end_signal();
// Empties the pipe when it woke a poll with no signal noted (a byte left
// by a signal taken from another thread while it was being written), so
// that it cannot wake every poll after.
void clear_stale_end_signal_wake();
// Readable while a signal is pending, so a poll() wakes for it (made on
// first use; -1 only when no pipe can be had).
int end_signal_fd();

// Notes `sig` as the handler does; what tests use to stand for a signal.
void note_end_signal(int sig);

// Thrown by a program's key wait when an end signal came, and caught in
// main(), so that everything unwinds and the terminal is given back.
struct EndedBySignal {
  int signal = 0;
};

// "SIGTERM", "SIGINT", "SIGHUP", or "signal N".
const char* end_signal_name(int sig);

}  // namespace valtren
