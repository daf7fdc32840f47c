// The rule of the door's answers, without a screen or a line: the answer
// so far and one key give the new answer, what each side is shown and
// whether the answer is done. read_line feeds it keys, runs the guards
// around each and writes the echoes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valtren {

// A caller on the line (the keys filtered, bells for refused ones) or at
// the local keyboard (every key taken as typed).
enum class InputMode { remote, local };

// What an answer shows as it is typed: each character itself, or an
// asterisk for each one, for an answer that must not be seen (a password).
enum class Echo { plain, masked };

// What a key did; read_line runs each kind's guards before its echo.
enum class KeyKind {
  end,     // Enter (or, from the line, Escape): the answer is done as it stands
  erase,   // backspace, also on an empty answer
  add,     // a character taken into the answer
  refuse,  // a character the answer cannot take (the line only)
};

struct AnswerStep {
  std::string answer;     // the answer after the key; final when done
  bool done = false;
  KeyKind kind = KeyKind::add;
  std::string to_screen;  // put on the local screen at the cursor, in order
  std::string to_caller;  // sent to the caller
  bool erase_left = false;  // local mode: the character left of the cursor is blanked
};

// One key (never 0, which is no key) applied to `answer`, an answer of at
// most max_chars characters.
// From the line: Enter and Escape end it; backspace takes the last
// character back on both sides; 32 to 126 are added while there is room
// and echoed on both sides; anything else rings the caller's bell.
// At the local keyboard: Enter ends it; backspace takes the last character
// back; any other key is added, and the one that would make the answer
// longer than max_chars ends it without being kept. The key's own echo was
// written when it was read (local_key_echo).
AnswerStep edit_answer(std::string_view answer, uint8_t key, InputMode mode, int max_chars,
                       Echo echo);

// What the local screen shows of a key typed at the local keyboard in local
// mode: nothing for Enter and backspace.
std::optional<char> local_key_echo(uint8_t key, Echo echo);

}  // namespace valtren
