// The one-line field editor as a table: starting text, width, keys pressed,
// and the text and ending key that come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/field_editor.h"
#include "manager/manager_state.h"

namespace valtren {
namespace {

// Keys from a compact text: every character types itself except these
// markers, which press a named key.
std::vector<uint16_t> keys_of(const std::string& script) {
  std::vector<uint16_t> out;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c != '<') {
      // Through uint8_t, a byte above 0x7F becomes a key word from 0x80 to 0xFF with nothing in
      // the high byte, as a typed character's key word has.
      out.push_back(static_cast<uint8_t>(c));
      continue;
    }
    // A marker runs from '<' to the next '>'. Setting i to the '>' lets the loop's ++i go on after
    // it, so for "<ins>J" the name is "ins", i lands on index 4, and 'J' is read next.
    const std::size_t end = script.find('>', i);
    const std::string name = script.substr(i + 1, end - i - 1);
    i = end;
    if (name == "ins") out.push_back(keys::ins);
    else if (name == "del") out.push_back(keys::del);
    else if (name == "bs") out.push_back(keys::backspace);
    else if (name == "home") out.push_back(keys::home);
    else if (name == "end") out.push_back(keys::end);
    else if (name == "left") out.push_back(keys::left);
    else if (name == "right") out.push_back(keys::right);
    else if (name == "f1") out.push_back(keys::f1);
    else if (name == "ctrl-c") out.push_back(0x2E03);
    else if (name == "enter") out.push_back(keys::enter);
    else if (name == "esc") out.push_back(keys::esc);
    else if (name == "tab") out.push_back(keys::tab);
    else if (name == "pgdn") out.push_back(keys::pgdn);
    else if (name == "alt-f") out.push_back(keys::alt_f);
    else if (name == "f2") out.push_back(keys::f2);
    else if (name == "up") out.push_back(keys::up);
    else ADD_FAILURE() << "unknown key " << name;
  }
  return out;
}

// One row of the table: start and width build the editor, script is in keys_of's form, result is
// text() after the script, and end_key is what the last press gave back.
struct EditCase {
  const char* why;
  std::string start;
  int width;
  std::string script;
  std::string result;
  uint16_t end_key;
};

// Worked cases: with "hello" at width 5, Ins then J makes "Jhello" and the sixth character falls
// off, giving "Jhell". At width 3, "abcd" fills positions 0 to 2, the cursor stays on the last
// one, and d overwrites c to give "abd". Three typed blanks come out as one.
const EditCase edit_cases[] = {
    {"typing into an empty field", "", 5, "abc<enter>", "abc", keys::enter},
    {"overwrite mode at the first position", "hello", 5, "J<enter>", "Jello", keys::enter},
    {"Ins inserts and pushes the last character out", "hello", 5, "<ins>J<enter>", "Jhell",
     keys::enter},
    {"Ins twice is overwrite again", "hello", 5, "<ins><ins>J<enter>", "Jello", keys::enter},
    {"Del removes under the cursor", "hello", 5, "<del><enter>", "ello", keys::enter},
    {"Del on every character empties the field", "abc", 5, "<del><del><del><enter>", "",
     keys::enter},
    {"End then Backspace removes the last character", "abc", 5, "<end><bs><enter>", "ab",
     keys::enter},
    {"Backspace at the first position does nothing", "abc", 5, "<bs><enter>", "abc", keys::enter},
    {"Home after End", "abc", 5, "<end><home>X<enter>", "Xbc", keys::enter},
    {"Right twice then type", "abc", 5, "<right><right>Z<enter>", "abZ", keys::enter},
    {"Left at the first position stays", "abc", 5, "<left>Q<enter>", "Qbc", keys::enter},
    {"typing past the text leaves blanks between", "ab", 5, "<right><right><right><right>z<enter>",
     "ab  z", keys::enter},
    {"Right stops at the last position", "", 3, "<right><right><right><right>x<enter>", "  x",
     keys::enter},
    {"typing stays on the last position", "", 3, "abcd<enter>", "abd", keys::enter},
    {"trailing blanks are removed", "", 5, "a  <enter>", "a", keys::enter},
    {"a blank first position is kept", "", 5, "   <enter>", " ", keys::enter},
    {"leading blanks of a number stay", "  0", 3, "<enter>", "  0", keys::enter},
    {"overwriting a formatted number", "    0", 5, "99999<enter>", "99999", keys::enter},
    {"a function key types a space", "abc", 5, "<f1><enter>", " bc", keys::enter},
    {"a control character types a space", "abc", 5, "<ctrl-c><enter>", " bc", keys::enter},
    {"characters after z type a space", "abc", 5, "{~<enter>", "  c", keys::enter},
    {"z types itself", "abc", 5, "z<enter>", "zbc", keys::enter},
    {"Esc ends and keeps the typed text", "abc", 5, "xy<esc>", "xyc", keys::esc},
    {"Tab ends", "abc", 5, "<tab>", "abc", keys::tab},
    {"PgDn ends", "", 5, "7<pgdn>", "7", keys::pgdn},
    {"Alt-F ends", "", 5, "<alt-f>", "", keys::alt_f},
    {"F2 ends", "abc", 5, "<f2>", "abc", keys::f2},
    {"Up ends", "abc", 5, "<up>", "abc", keys::up},
    {"a start text longer than the width is cut", "C:\\VERYLONGNAME\\", 8, "<enter>", "C:\\VERYL",
     keys::enter},
};

// Each EditCase runs as a test of its own, read back through GetParam.
class FieldEditorTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(FieldEditorTest, KeysGiveTextAndEndKey) {
  const EditCase& c = GetParam();
  FieldEditor editor(c.start, c.width, field_keys);
  // press gives nothing back while a key only edits, and gives the key itself once it ends the
  // edit; end holds that key.
  std::optional<uint16_t> end;
  for (uint16_t key : keys_of(c.script)) {
    // A script's last key must be its ending key: a key left over after the edit ended fails the
    // case, and a script that never ends the edit fails at the ASSERT_TRUE below.
    ASSERT_FALSE(end) << "keys after the end";
    end = editor.press(key);
  }
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, c.end_key);
  EXPECT_EQ(editor.text(), c.result);
}

// Test names come from why, with every byte that is not a letter or digit turned into '_', so "Tab
// ends" runs as Cases/FieldEditorTest.KeysGiveTextAndEndKey/Tab_ends. The unsigned char cast keeps
// isalnum's argument in range for bytes above 0x7F.
INSTANTIATE_TEST_SUITE_P(Cases, FieldEditorTest, ::testing::ValuesIn(edit_cases),
                         [](const ::testing::TestParamInfo<EditCase>& case_info) {
                           std::string name;
                           for (char ch : std::string(case_info.param.why))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// shown() pads the text with blanks to the width, so "ab" at width 6 gets four blanks. End stops
// just past the text at 2, not on the last position 5.
TEST(FieldEditor, StartsInOverwriteModeAtTheFirstPositionAndShowsBlanks) {
  FieldEditor editor("ab", 6, field_keys);
  EXPECT_FALSE(editor.insert_mode());
  EXPECT_EQ(editor.position(), 0);
  EXPECT_EQ(editor.shown(), "ab    ");
  editor.press(keys::end);
  EXPECT_EQ(editor.position(), 2);
  editor.press(keys::ins);
  EXPECT_TRUE(editor.insert_mode());
}

// A fresh editor for each key in field_keys, so every one is the first press and must come
// straight back as the ending key.
TEST(FieldEditor, EveryFieldKeyEndsTheEdit) {
  for (uint16_t key : field_keys) {
    FieldEditor editor("x", 3, field_keys);
    EXPECT_EQ(editor.press(key), std::optional<uint16_t>(key)) << std::hex << key;
  }
}

}  // namespace
}  // namespace valtren
