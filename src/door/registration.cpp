// On-line registration: eight questions, each showing the field's current
// value; an empty answer keeps it. USERS.SYS is written once, at the end.
#include "door/registration.h"

#include <string>

#include "door/call_devices.h"
#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/host_files.h"
#include "door/host_images.h"
#include "door/status_lines.h"
#include "door/status_view.h"
#include "door/transaction_log.h"
#include "records/text_to_number.h"
#include "records/users_sys.h"

namespace valtren {

namespace {

// Answers are typed after 30 blanks, under the values.
constexpr const char* answer_indent = "                              ";

// A level is up to three digits.
constexpr int level_digits = 3;

std::string upper_case(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The question and the value on one line, or the value on the next line.
// `value_format` holds one "%-*s": the value, as wide as its field's room.
void ask_text(CallDevices& io, CallFigures& figures, const char* question, const char* value_format,
              ZeroText field, const std::string& value, bool value_below) {
  say(io, question);
  if (value_below) new_line(io, figures);
  sayf(io, value_format, text_room(field), value.c_str());
  if (!value_below) new_line(io, figures);
  say(io, answer_indent);
}

// `value_format` holds one "%-*d".
void ask_level(CallDevices& io, CallFigures& figures, const char* question, const char* value_format,
               int16_t value) {
  say(io, question);
  sayf(io, value_format, level_digits, int{value});
  new_line(io, figures);
  say(io, answer_indent);
}

void take_text(CallDevices& io, CallFigures& figures, ZeroText field, std::string& value) {
  const std::string answer = read_line(io, figures, text_room(field));
  if (!answer.empty()) value = answer;
}

void take_level(CallDevices& io, CallFigures& figures, int16_t& field) {
  const std::string answer = read_line(io, figures, level_digits);
  if (!answer.empty()) field = static_cast<int16_t>(text_to_number(answer));
}

}  // namespace

void online_registration(CallDevices& io, HostImages& host, CallFigures& figures,
                         ConsoleState& console) {
  namespace f = users_sys_record;
  UserFields& user = host.user;
  const UserFields before = user;
  clear_screen(io);
  say(io, "@X0FOn-Line Registration Being Performed - Please Wait ");
  new_line(io, figures);
  say(io, "@X0B(Do Not Touch Keyboard)");
  new_line(io, figures);

  // The password is a secret: it shows as asterisks on both screens, also
  // while it is typed, and is stored as the host keeps it.
  ask_text(io, figures, "@X0FPassword (One Word Please!)? ", "@X0B(%-*s)", f::password,
           masked(user.password), true);
  const std::string password = read_line(io, figures, text_room(f::password), Echo::masked);
  if (!password.empty()) user.password = upper_case(password);

  new_line(io, figures);
  ask_text(io, figures, "@X0BCity and State Calling From? ", "@X0C(%-*s)", f::city, user.city,
           true);
  take_text(io, figures, f::city, user.city);

  new_line(io, figures);
  ask_text(io, figures, "@X0ABusiness or Data Phone # Is? ", "@X0A(%-*s)", f::business_phone,
           user.business_phone, false);
  take_text(io, figures, f::business_phone, user.business_phone);

  new_line(io, figures);
  ask_text(io, figures, "@X0F            Home Phone # Is? ", "@X0D(%-*s)", f::home_phone,
           user.home_phone, false);
  take_text(io, figures, f::home_phone, user.home_phone);

  new_line(io, figures);
  ask_text(io, figures, "@X0F              Users Comment? ", "@X0E(%-*s)", f::user_comment,
           user.user_comment, false);
  take_text(io, figures, f::user_comment, user.user_comment);

  new_line(io, figures);
  ask_text(io, figures, "@X0F              Sysop Comment? ", "@X09(%-*s)", f::sysop_comment,
           user.sysop_comment, false);
  take_text(io, figures, f::sysop_comment, user.sysop_comment);

  new_line(io, figures);
  ask_level(io, figures, "@X0FEnter User's Security Level? ", "@X0B(%-*d)", user.security_level);
  take_level(io, figures, user.security_level);

  new_line(io, figures);
  ask_level(io, figures, "@X0F   Exp. Reg. Security Level? ", "@X0C(%-*d)", user.expired_level);
  take_level(io, figures, user.expired_level);

  LoggedChange change(io, "sysop-registration", std::nullopt, std::nullopt,
                      registration_changes(before, user));
  if (rewrite_users_sys(io, figures, host)) {
    change.done();
    clear_screen(io);
  } else {
    change.failed();
    // Nothing was kept: the working values go back to what the file holds,
    // and the screens keep the failure in view.
    user = before;
    say_nothing_changed(io, figures);
  }
  draw_status_lines(io, host, figures, console);
}

}  // namespace valtren
