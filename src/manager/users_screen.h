// The users screen: pages through every user of the host and edits each
// user's bank record inside USERS.INF, writing it back before every move.
#pragma once
#include "manager/manager_state.h"

namespace valtren {

// Runs until Esc. A failure that once ended the whole program (PCBOARD.DAT
// or USERS.INF missing or unreadable, no "PCB-VALTREN" entry, a USERS.INF
// whose layout cannot hold the bank records, no users) comes back as a
// failed status with its message, so the menu can show it and carry on with
// the configuration intact. Sets state.index_dir and state.user_count.
ScreenStatus browse_users(ManagerState& state, WindowKit& kit);
inline ScreenStatus browse_users(ManagerState& state) { return browse_users(state, state.kit); }

}  // namespace valtren
