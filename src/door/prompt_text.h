// VALTEXT: the sysop's 53 prompt lines, loaded by position and shown by
// name, and the pause between screens that shows one of them.
#pragma once
#include <string_view>

#include "door/prompt_lines.h"

namespace valtren {

struct CallDevices;
struct CallFigures;
struct DoorTexts;

// Fills the prompt lines from the text of the file (DOS text already
// converted: lines end in LF). Each entry takes up to 79 characters up to
// and including a line end, less the last character taken.
void load_prompt_lines(DoorTexts& texts, std::string_view text);

// The line with say: its colour codes and macros act.
void show_prompt(CallDevices& io, const DoorTexts& texts, PromptLine line);
// Two line ends, the pause line, a blank, a one-key answer, a line end.
void pause_prompt(CallDevices& io, CallFigures& figures, const DoorTexts& texts);

}  // namespace valtren
