// Sysop chat: whatever either side types shows on both screens until the
// sysop presses F10 again.
#pragma once
#include <cstdint>

namespace valtren {

struct CallDevices;
struct CallFigures;
struct ConsoleState;

// F10 of the normal table. Returns when chat ends (or never, when the call
// ends inside it).
void sysop_chat(CallDevices& io, CallFigures& figures, ConsoleState& console);
// F10 of the chat table: the loop stops after the pass that ran the key.
void end_chat(ConsoleState& console);
// A key typed by the sysop during chat, echoed to both sides; a function
// key runs from the table in use.
void echo_sysop_key(CallDevices& io, CallFigures& figures, uint16_t key);

}  // namespace valtren
