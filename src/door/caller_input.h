// Every answer the caller (or the sysop typing for the caller) gives, read
// from the line and the local keyboard at once; sysop keys run as they come.
#pragma once
#include <cstdint>
#include <string>

#include "door/answer_editor.h"

namespace valtren {

struct CallDevices;
struct CallFigures;

// Reads one answer of at most max_chars characters and returns it. Runs
// both call guards and the idle guard while it waits and may end the call.
std::string read_line(CallDevices& io, CallFigures& figures, int max_chars,
                      Echo echo = Echo::plain);
// Routes one local key: an extended key (character 0) to the sysop's keys,
// at once. Returns the key's character (last_key), 0 for an extended key.
uint8_t handle_local_key(CallDevices& io, CallFigures& figures, uint16_t key);

// Blocks (without spinning) until the caller's line or the local keyboard
// may have input, an end signal comes, or the time limit or the idle guard
// can next act, at most max_wait_ms. Shows the local screen and waits for buffered output
// to leave first; acts on an end signal before and after.
void wait_for_key(CallDevices& io, CallFigures& figures, int64_t max_wait_ms = 60000);

}  // namespace valtren
