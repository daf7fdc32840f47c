// On-line registration: the sysop edits the caller's user record while the
// caller is on line; USERS.SYS is rewritten once at the end.
#pragma once

namespace valtren {

struct CallDevices;
struct CallFigures;
struct ConsoleState;
struct HostImages;

// F6 of both tables.
void online_registration(CallDevices& io, HostImages& host, CallFigures& figures,
                         ConsoleState& console);

}  // namespace valtren
