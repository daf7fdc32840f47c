// The bank's main menu and the ways back to the host.
#pragma once

namespace valtren {

struct DoorState;

// Returns only when the caller chose Q.
void run_main_menu(DoorState& state);
// Clears the caller's screen and the local one when colour is on.
void clear_screen(DoorState& state);
// The common way out: "Returning To BBS!!", port closed, status 0.
[[noreturn]] void return_to_host(DoorState& state);
// Command G: line 53, hang-up, port closed, status 0.
[[noreturn]] void goodbye(DoorState& state);

}  // namespace valtren
