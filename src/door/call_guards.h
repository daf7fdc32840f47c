// The guards around every key, every byte and every wait for output: the
// call's time limit, the caller's carrier, the end signals and the idle
// caller, and the writers and waits they run in. Each guard ends the call
// itself, with the words of its way out, through end_call.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace valtren {

struct CallDevices;
struct CallFigures;

// minutes_left from the clock; "Time Limit Exceeded!!" and the end of the
// call once it is below zero. Acts on a pending end signal first.
void check_time_limit(CallDevices& io, CallFigures& figures);
// "Carrier Lost..." and the end of the call when the caller's line dropped.
// Acts on a pending end signal first.
void check_carrier(CallDevices& io, CallFigures& figures);
// Acts on a pending end signal: SIGHUP (the line, or whoever held it, went
// away) ends the call as a carrier loss; SIGTERM and SIGINT end it in order
// with status 128 + the signal. Nothing more is written to the host files
// either way. Run only where a guard or a wait runs, never between the
// writes of a transaction.
void check_end_signal(CallDevices& io, CallFigures& figures);
// The carrier-loss ending, whatever the line says: "Carrier Lost..." on the
// local screen, the steps of the return to the host, status 0.
[[noreturn]] void end_as_carrier_loss(CallDevices& io, CallFigures& figures);

// The idle guard (--idle-minutes N, off at 0 and in local mode): a caller
// who types nothing at a prompt is warned on a line of its own a minute
// before N minutes are up (half-way when N is 1), and at N minutes the call
// ends as a carrier loss. The end never comes sooner after the warning than
// the warning said. read_line starts the watch at its prompt and again at
// each key from the caller's line, and stops it when the answer is done; a
// prompt inside a sysop's action (registration) is the sysop's and has none.
void start_idle_watch(CallDevices& io);
void stop_idle_watch(CallDevices& io);
// The warning or the end once their moment has come; nothing otherwise.
void check_idle(CallDevices& io, CallFigures& figures);
// Milliseconds until check_idle next has something to do, for the waits
// at a prompt; -1 when the guard is not watching.
int64_t ms_until_idle_step(CallDevices& io);
// The line the caller is warned with, for a guard of `idle_minutes`.
std::string idle_warning(int idle_minutes);

// Runs a sysop's function key (a local key whose character is 0) from the
// table of an answer or of a wait. The sysop's key is not the caller's
// activity, and the time its action holds the call (chat, the shell,
// registration) is not time the caller spent at the prompt: the idle clock
// stands still over it.
enum class FunctionKeyFrom { answer, wait };
void run_function_key(CallDevices& io, uint16_t key, FunctionKeyFrom from);

// Text to the local screen, then to the line byte by byte with both call
// guards and input purged before each byte.
void send_raw(CallDevices& io, CallFigures& figures, std::string_view text);
// send_raw of "\r\n".
void new_line(CallDevices& io, CallFigures& figures);
// new_line as chat needs it: the guards run, but nothing the caller typed
// ahead is thrown away.
void chat_new_line(CallDevices& io, CallFigures& figures);

// Sends what is queued and waits until it has left, with the guards of a
// wait: an end signal, the carrier and the time limit are acted on, and a
// sysop's function key pressed meanwhile runs at once (a typed character
// stays for the next read). Output that stands still for the stall time
// (--stall-minutes) ends the call as a carrier loss; so does the time limit
// passing while output stands still.
void flush_output(CallDevices& io, CallFigures& figures);
// flush_output once much is queued: where the door may wait (a line end,
// a byte of chat), so output never runs far ahead of the caller.
void drain_backed_up_output(CallDevices& io, CallFigures& figures);
// Shows the local screen on the terminal when there is one (only what
// changed) and sends buffered caller output. Before a wait for a key
// (`before_wait`), a key the caller sent meanwhile is served before the
// terminal is updated; the terminal follows at most 50 ms later.
void refresh_local(CallDevices& io, CallFigures& figures, bool before_wait = false);

}  // namespace valtren
