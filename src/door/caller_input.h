// Every answer the caller (or the sysop typing for the caller) gives, read
// from the line and the local keyboard at once; sysop keys run as they come.
#pragma once
#include <cstdint>

#include "door/answer_editor.h"

namespace valtren {

struct DoorState;

// Reads one answer of at most max_chars characters into input_line. Runs
// both call guards while it waits and may end the call.
void read_line(DoorState& state, int max_chars, Echo echo = Echo::plain);
// Routes one local key: extended keys (character 0) to dispatch_sysop_key.
void handle_local_key(DoorState& state, uint16_t key);
// A key typed by the sysop during chat, echoed to both sides.
void echo_sysop_key(DoorState& state, uint16_t key);

// Blocks (without spinning) until the caller's line or the local keyboard
// may have input, an end signal comes, or the time limit can next change,
// at most max_wait_ms. Shows the local screen and waits for buffered output
// to leave first; acts on an end signal before and after.
void wait_for_key(DoorState& state, int64_t max_wait_ms = 60000);

// Shows the local screen on the terminal when there is one (only what
// changed) and sends buffered caller output.
void refresh_local(DoorState& state);

}  // namespace valtren
