// The host's display files (WELCOME, LOCKOUT, LVLMIS, EVENT), shown by base
// name in their colour version ("G" appended) when colour is on.
#pragma once
#include <string>
#include <vector>

#include "platform/files.h"

namespace valtren {

struct CallDevices;
struct CallFigures;
struct DoorTexts;

// The names tried for a display file, in order: with colour on, the colour
// version first and then, where shared opens work, the plain one.
std::vector<std::string> display_file_names(const std::string& base_name, bool ansi_mode,
                                            bool shared_open_ok);
// One of them from the working directory as text, or why it cannot be read.
FileResult<std::string> read_display_file(const DoorTexts& texts, const std::string& name);

// Shows the file, or a notice naming the file last tried; always returns.
void show_display_file(CallDevices& io, CallFigures& figures, const DoorTexts& texts,
                       const std::string& base_name);

}  // namespace valtren
