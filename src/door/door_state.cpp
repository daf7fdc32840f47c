// The prompt-line lookup every part of the door shares.
#include "door/door_state.h"

namespace valtren {

const std::string& prompt_line(const DoorState& state, PromptLine line) {
  static const std::string none;
  const int k = line_number(line);
  if (k < 1 || k > prompt_line_count) return none;
  return state.prompt_lines[k - 1];
}

}  // namespace valtren
