// On-line registration: eight questions, each showing the field's current
// value; an empty answer keeps it. USERS.SYS is written once, at the end.
#include "door/registration.h"

#include <string>

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_state.h"
#include "door/host_files.h"
#include "door/main_menu.h"
#include "door/status_lines.h"
#include "door/status_view.h"
#include "records/text_to_number.h"

namespace valtren {

namespace {

// Answers are typed after 30 blanks, under the values.
constexpr const char* answer_indent = "                              ";

std::string upper_case(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The question and the value on one line, or the value on the next line.
void ask_text(DoorState& state, const char* question, const char* value_format,
              const std::string& value, bool value_below) {
  say(state, question);
  if (value_below) new_line(state);
  sayf(state, value_format, value.c_str());
  if (!value_below) new_line(state);
  say(state, answer_indent);
}

void ask_level(DoorState& state, const char* question, const char* value_format,
               int16_t value) {
  say(state, question);
  sayf(state, value_format, int{value});
  new_line(state);
  say(state, answer_indent);
}

void take_text(DoorState& state, std::string& field, int max_chars) {
  read_line(state, max_chars);
  if (!state.input_line.empty()) field = state.input_line;
}

void take_level(DoorState& state, int16_t& field) {
  read_line(state, 3);
  if (!state.input_line.empty()) field = static_cast<int16_t>(text_to_number(state.input_line));
}

}  // namespace

void online_registration(DoorState& state) {
  UserFields& user = state.user;
  const UserFields before = user;
  clear_screen(state);
  say(state, "@X0FOn-Line Registration Being Performed - Please Wait ");
  new_line(state);
  say(state, "@X0B(Do Not Touch Keyboard)");
  new_line(state);

  // The password is a secret: it shows as asterisks on both screens, also
  // while it is typed, and is stored as the host keeps it.
  ask_text(state, "@X0FPassword (One Word Please!)? ", "@X0B(%-12s)", masked(user.password),
           true);
  read_line(state, 12, Echo::masked);
  if (!state.input_line.empty()) user.password = upper_case(state.input_line);

  new_line(state);
  ask_text(state, "@X0BCity and State Calling From? ", "@X0C(%-24s)", user.city, true);
  take_text(state, user.city, 24);

  new_line(state);
  ask_text(state, "@X0ABusiness or Data Phone # Is? ", "@X0A(%-13s)", user.business_phone,
           false);
  take_text(state, user.business_phone, 13);

  new_line(state);
  ask_text(state, "@X0F            Home Phone # Is? ", "@X0D(%-13s)", user.home_phone, false);
  take_text(state, user.home_phone, 13);

  new_line(state);
  ask_text(state, "@X0F              Users Comment? ", "@X0E(%-30s)", user.user_comment, false);
  take_text(state, user.user_comment, 30);

  new_line(state);
  ask_text(state, "@X0F              Sysop Comment? ", "@X09(%-30s)", user.sysop_comment, false);
  take_text(state, user.sysop_comment, 30);

  new_line(state);
  ask_level(state, "@X0FEnter User's Security Level? ", "@X0B(%-3d)", user.security_level);
  take_level(state, user.security_level);

  new_line(state);
  ask_level(state, "@X0F   Exp. Reg. Security Level? ", "@X0C(%-3d)", user.expired_security);
  take_level(state, user.expired_security);

  if (rewrite_users_sys(state)) {
    clear_screen(state);
  } else {
    // Nothing was kept: the working values go back to what the file holds,
    // and the screens keep the failure in view.
    user = before;
    say_nothing_changed(state);
  }
  draw_status_lines(state);
}

}  // namespace valtren
