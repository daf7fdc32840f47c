// The answer rule as a table: the answer so far and a key give the new
// answer, the echoes on each side and whether the answer is done.
#include <gtest/gtest.h>

#include "door/answer_editor.h"

namespace valtren {
namespace {

// Checks edit_answer, which takes the answer so far, one key, the input mode, the field length and
// the echo style. It returns the new answer, whether it is finished, the kind of key, the echo for
// the local screen and for the caller, and whether the local character left of the cursor must be
// erased. A table covers single steps in each mode, a loop feeds whole local answers key by key,
// and local_key_echo is checked on its own.
struct StepCase {
  const char* why;
  InputMode mode;
  std::string before;
  uint8_t key;
  int max_chars;
  Echo echo;
  std::string after;
  bool done;
  KeyKind kind;
  std::string to_screen, to_caller;
  bool erase_left;
};

constexpr InputMode line = InputMode::remote, local = InputMode::local;
constexpr Echo plain = Echo::plain, masked = Echo::masked;

// From the caller, only blank through tilde are added. Any other key except Enter, Escape and
// backspace, and any key on a full field, sends a bell to the caller alone. A backspace that
// removes something echoes "\b" both ways.
const StepCase cases[] = {
    // From the caller's line.
    {"a character with room", line, "A", 'B', 2, plain, "AB", false, KeyKind::add, "B", "B", false},
    {"a character on a full answer rings", line, "AB", 'C', 2, plain, "AB", false, KeyKind::refuse, "", "\a", false},
    {"Enter ends as it stands", line, "12", 13, 5, plain, "12", true, KeyKind::end, "", "", false},
    {"Escape ends as Enter does", line, "12", 27, 5, plain, "12", true, KeyKind::end, "", "", false},
    {"backspace takes one back on both sides", line, "XY", 8, 5, plain, "X", false, KeyKind::erase, "\b", "\b", false},
    {"backspace on nothing shows nothing", line, "", 8, 5, plain, "", false, KeyKind::erase, "", "", false},
    {"a control character rings", line, "A", 1, 5, plain, "A", false, KeyKind::refuse, "", "\a", false},
    {"DEL itself (not made backspace) rings", line, "A", 127, 5, plain, "A", false, KeyKind::refuse, "", "\a", false},
    {"a high byte rings", line, "A", 0xFE, 5, plain, "A", false, KeyKind::refuse, "", "\a", false},
    {"tilde is the last character taken", line, "", '~', 5, plain, "~", false, KeyKind::add, "~", "~", false},
    {"blank is the first", line, "", ' ', 5, plain, " ", false, KeyKind::add, " ", " ", false},
    {"a masked character shows as an asterisk", line, "se", 'c', 12, masked, "sec", false, KeyKind::add, "*", "*", false},
    {"a masked backspace is a backspace", line, "ab", 8, 12, masked, "a", false, KeyKind::erase, "\b", "\b", false},
    {"no room at all rings", line, "", 'x', 0, plain, "", false, KeyKind::refuse, "", "\a", false},
    // At the local keyboard.
    {"a key is kept", local, "a", 'b', 3, plain, "ab", false, KeyKind::add, "", "", false},
    {"the key past the field ends it and is not kept", local, "Y", 'N', 1, plain, "Y", true, KeyKind::add, "", "", false},
    {"Enter ends as it stands", local, "ab", 13, 3, plain, "ab", true, KeyKind::end, "", "", false},
    {"Escape is kept: no filter", local, "a", 27, 3, plain, "a\x1b", false, KeyKind::add, "", "", false},
    {"a control character is kept", local, "", 1, 3, plain, "\x01", false, KeyKind::add, "", "", false},
    {"backspace erases the character left of the cursor", local, "ab", 8, 3, plain, "a", false, KeyKind::erase, "", "", true},
    {"backspace on nothing erases nothing", local, "", 8, 3, plain, "", false, KeyKind::erase, "", "", false},
    {"a field of none ends at the first key", local, "", 'x', 0, plain, "", true, KeyKind::add, "", "", false},
};

// Locally every byte is kept unfiltered and the step's echoes stay empty. A key arriving on a full
// field ends the answer without being kept, so a zero-length field ends on its first key.
// erase_left is set only when a backspace removed a character.
TEST(AnswerRule, OneKeyAtATime) {
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.why);
    const AnswerStep step = edit_answer(c.before, c.key, c.mode, c.max_chars, c.echo);
    EXPECT_EQ(step.answer, c.after);
    EXPECT_EQ(step.done, c.done);
    EXPECT_EQ(step.kind, c.kind);
    EXPECT_EQ(step.to_screen, c.to_screen);
    EXPECT_EQ(step.to_caller, c.to_caller);
    EXPECT_EQ(step.erase_left, c.erase_left);
  }
}

// Whole answers typed key by key, as read_line in local mode applies them.
TEST(AnswerRule, LocalAnswersTypedKeyByKey) {
  // With room for 3, "ab\b\b\bx\r" goes a, ab, a, empty, still empty, x, then Enter ends with "x".
  // With room for 2, "abc" ends at c with "ab" and needs no Enter.
  struct Case {
    int max_chars;
    std::string keys;
    std::string answer;
  } answers[] = {
      {3, "a\bc\r", "c"},
      {3, "\bc\r", "c"},
      {2, "abc", "ab"},
      {3, "ab\b\b\bx\r", "x"},
  };
  for (const Case& c : answers) {
    SCOPED_TRACE(c.keys);
    std::string answer;
    bool done = false;
    for (char key : c.keys) {
      // A key left over after the answer ended means the step ended it too early.
      ASSERT_FALSE(done) << "a key after the end";
      AnswerStep step = edit_answer(answer, static_cast<uint8_t>(key), local, c.max_chars, plain);
      answer = step.answer;
      done = step.done;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(answer, c.answer);
  }
}

// The local echo shown as a key is read is the key itself, or an asterisk when masked, with Escape
// unfiltered. Enter and backspace echo nothing here; their effect comes from edit_answer's step.
TEST(AnswerRule, LocalEchoOfAKeyAsItIsRead) {
  EXPECT_EQ(local_key_echo('a', plain), 'a');
  EXPECT_EQ(local_key_echo('a', masked), '*');
  EXPECT_EQ(local_key_echo(27, plain), '\x1b');
  EXPECT_EQ(local_key_echo(13, plain), std::nullopt);
  EXPECT_EQ(local_key_echo(8, masked), std::nullopt);
}

}  // namespace
}  // namespace valtren
