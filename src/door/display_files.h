// The host's display files (WELCOME, LOCKOUT, LVLMIS, EVENT), shown by base
// name in their colour version ("G" appended) when colour is on.
#pragma once
#include <string>

namespace valtren {

struct CallDevices;
struct CallFigures;
struct DoorTexts;

// Shows the file, or a notice naming the file last tried; always returns.
void show_display_file(CallDevices& io, CallFigures& figures, const DoorTexts& texts,
                       const std::string& base_name);

}  // namespace valtren
