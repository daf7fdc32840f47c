// The host's display files (WELCOME, LOCKOUT, LVLMIS, EVENT), shown by base
// name in their colour version ("G" appended) when colour is on.
#pragma once
#include <string>

namespace valtren {

struct DoorState;

// Shows the file, or a notice naming the file last tried; always returns.
void show_display_file(DoorState& state, const std::string& base_name);

}  // namespace valtren
