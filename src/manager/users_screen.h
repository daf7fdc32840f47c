// The users screen: pages through every user of the host and edits each
// user's bank record inside USERS.INF, writing it back before every move.
#pragma once
#include <string>
#include <vector>

namespace valtren {

struct ManagerState;
class WindowKit;

// How the users screen ended. A failure that once ended the whole program
// (PCBOARD.DAT or USERS.INF missing or unreadable, no "PCB-VALTREN" entry,
// a USERS.INF whose layout cannot hold the bank records) now comes back as
// its message lines, so the menu can show them and carry on with the
// configuration intact.
struct UsersResult {
  std::vector<std::string> message;  // empty when the sysop left with Esc
  bool failed() const { return !message.empty(); }
};

UsersResult browse_users(ManagerState& state, WindowKit& kit);

}  // namespace valtren
