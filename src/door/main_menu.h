// The bank's main menu.
#pragma once

namespace valtren {

struct CallDevices;
struct CallFigures;
struct DoorTexts;
struct HostImages;

// Returns only when the caller chose Q; G says goodbye and ends the call.
void run_main_menu(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts);

}  // namespace valtren
