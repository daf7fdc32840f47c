// Sysop chat: whatever either side types shows on both screens until the
// sysop presses F10 again.
#pragma once

namespace valtren {

struct DoorState;

// F10 of the normal table. Returns when chat ends (or never, when the call
// ends inside it).
void sysop_chat(DoorState& state);
// F10 of the chat table: the loop stops after the pass that ran the key.
void end_chat(DoorState& state);

}  // namespace valtren
