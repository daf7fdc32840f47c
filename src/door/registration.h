// On-line registration: the sysop edits the caller's user record while the
// caller is on line; USERS.SYS is rewritten once at the end.
#pragma once

namespace valtren {

struct DoorState;

// F6 of both tables.
void online_registration(DoorState& state);

}  // namespace valtren
