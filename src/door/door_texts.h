// The sysop's texts for a call: VALTEXT's 53 lines and the directory that
// holds them, the display files and VALTREN.CFG.
#pragma once
#include <array>
#include <string>

#include "door/prompt_lines.h"

namespace valtren {

struct DoorTexts {
  // Directory of VALTREN.CFG, VALTEXT, the display files and TEST.$$$
  // (the working directory when empty).
  std::string work_dir;
  // Shared opens work there (the TEST.$$$ probe at start).
  bool shared_open_ok = false;
  std::array<std::string, prompt_line_count> prompt_lines;
};

// The line as loaded; empty for a value that names no line.
inline const std::string& prompt_line(const DoorTexts& texts, PromptLine line) {
  static const std::string none;
  const int k = line_number(line);
  if (k < 1 || k > prompt_line_count) return none;
  return texts.prompt_lines[static_cast<std::size_t>(k - 1)];
}

}  // namespace valtren
