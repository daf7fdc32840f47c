// VALTEXT: the sysop's 53 prompt lines, one per role, loaded by position.
#pragma once
#include <string_view>

namespace valtren {

struct DoorState;

// Fills prompt_lines from the text of the file (DOS text already converted:
// lines end in LF). Each entry takes up to 79 characters up to and
// including a line end, less the last character taken.
void load_prompt_lines(DoorState& state, std::string_view text);

}  // namespace valtren
