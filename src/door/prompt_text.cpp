// Loading VALTEXT the way the door always has: 79-character reads, each
// losing its last character, so an over-long line shifts every later line.
#include "door/prompt_text.h"

#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_texts.h"

namespace valtren {

void load_prompt_lines(DoorTexts& texts, std::string_view text) {
  constexpr std::size_t read_size = 79;
  std::size_t pos = 0;
  for (auto& entry : texts.prompt_lines) {
    entry.clear();
    if (pos >= text.size()) continue;
    std::size_t take = std::min(read_size, text.size() - pos);
    std::size_t line_end = text.find('\n', pos);
    if (line_end != std::string_view::npos && line_end - pos + 1 < take) take = line_end - pos + 1;
    // An entry is a C text: a zero byte in the line ends what is shown.
    std::string_view read = text.substr(pos, take - 1);
    entry.assign(read.substr(0, read.find('\0')));
    pos += take;
  }
}

void show_prompt(CallDevices& io, const DoorTexts& texts, PromptLine line) {
  say(io, prompt_line(texts, line));
}

void pause_prompt(CallDevices& io, CallFigures& figures, const DoorTexts& texts) {
  new_line(io, figures);
  new_line(io, figures);
  show_prompt(io, texts, PromptLine::pause);
  say(io, " ");
  read_line(io, figures, 1);
  new_line(io, figures);
}

}  // namespace valtren
