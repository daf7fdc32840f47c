// The answer's key rules for both modes.
#include "door/answer_editor.h"

namespace valtren {
namespace {

// Codes of the keys the rules treat apart; any other byte is a character to add or, from the line,
// to refuse.
constexpr uint8_t enter = 13, escape = 27, backspace = 8, bell = 7;

char shown(uint8_t key, Echo echo) { return echo == Echo::masked ? '*' : static_cast<char>(key); }

// With max_chars 3 and answer "abc", the key 'd' is refused: the caller's bell rings and the local
// screen shows nothing.
AnswerStep remote_step(std::string_view answer, uint8_t key, int max_chars, Echo echo) {
  AnswerStep step;
  step.answer = answer;
  if (key == enter || key == escape) {
    step.kind = KeyKind::end;
    step.done = true;
  } else if (key == backspace) {
    step.kind = KeyKind::erase;
    // A backspace on an empty answer still counts as an erase, but nothing is echoed to either
    // side.
    if (!step.answer.empty()) {
      step.answer.pop_back();
      step.to_screen = step.to_caller = "\b";
    }
  } else if (key >= 32 && key <= 126 && static_cast<int>(answer.size()) < max_chars) {
    step.kind = KeyKind::add;
    step.answer.push_back(static_cast<char>(key));
    step.to_screen = step.to_caller = std::string(1, shown(key, echo));
  } else {
    step.kind = KeyKind::refuse;
    step.to_caller = std::string(1, static_cast<char>(bell));
  }
  return step;
}

// Keys are not filtered here: with max_chars 2 and answer "ab", typing 'c' ends the answer as
// "ab". A negative max_chars leaves it empty.
AnswerStep local_step(std::string_view answer, uint8_t key, int max_chars) {
  AnswerStep step;
  step.answer = answer;
  if (key == backspace) {
    step.kind = KeyKind::erase;
    if (!step.answer.empty()) {
      step.answer.pop_back();
      // Nothing goes to to_screen: the caller blanks the cell itself.
      step.erase_left = true;
    }
  } else if (key == enter) {
    step.kind = KeyKind::end;
    step.done = true;
  } else {
    step.kind = KeyKind::add;
    step.answer.push_back(static_cast<char>(key));
    if (static_cast<int>(step.answer.size()) > max_chars) {
      step.done = true;
      step.answer.resize(static_cast<std::size_t>(max_chars < 0 ? 0 : max_chars));
    }
  }
  return step;
}

}  // namespace

AnswerStep edit_answer(std::string_view answer, uint8_t key, InputMode mode, int max_chars,
                       Echo echo) {
  return mode == InputMode::remote ? remote_step(answer, key, max_chars, echo)
                                   : local_step(answer, key, max_chars);
}

std::optional<char> local_key_echo(uint8_t key, Echo echo) {
  if (key == enter || key == backspace) return std::nullopt;
  return shown(key, echo);
}

}  // namespace valtren
