// The two orderly ends of a call that the caller or the door chooses: the
// return to the host (quit, refusals, the sysop's keys) and the goodbye.
#pragma once

namespace valtren {

struct CallDevices;
struct CallFigures;
struct DoorTexts;

// The common way out: "Returning To BBS!!", status 0.
[[noreturn]] void return_to_host(CallDevices& io, CallFigures& figures);
// Command G: the goodbye line, hang-up, status 0.
[[noreturn]] void goodbye(CallDevices& io, CallFigures& figures, const DoorTexts& texts);

}  // namespace valtren
