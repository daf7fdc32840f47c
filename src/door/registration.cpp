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
void ask_text(CallDevices& io, CallFigures& figures, const char* question, const char* value_format,
              const std::string& value, bool value_below) {
  say(io, question);
  if (value_below) new_line(io, figures);
  sayf(io, value_format, value.c_str());
  if (!value_below) new_line(io, figures);
  say(io, answer_indent);
}

void ask_level(CallDevices& io, CallFigures& figures, const char* question, const char* value_format,
               int16_t value) {
  say(io, question);
  sayf(io, value_format, int{value});
  new_line(io, figures);
  say(io, answer_indent);
}

void take_text(CallDevices& io, CallFigures& figures, std::string& field, int max_chars) {
  const std::string answer = read_line(io, figures, max_chars);
  if (!answer.empty()) field = answer;
}

void take_level(CallDevices& io, CallFigures& figures, int16_t& field) {
  const std::string answer = read_line(io, figures, 3);
  if (!answer.empty()) field = static_cast<int16_t>(text_to_number(answer));
}

}  // namespace

void online_registration(CallDevices& io, HostImages& host, CallFigures& figures,
                         ConsoleState& console) {
  UserFields& user = host.user;
  const UserFields before = user;
  clear_screen(io);
  say(io, "@X0FOn-Line Registration Being Performed - Please Wait ");
  new_line(io, figures);
  say(io, "@X0B(Do Not Touch Keyboard)");
  new_line(io, figures);

  // The password is a secret: it shows as asterisks on both screens, also
  // while it is typed, and is stored as the host keeps it.
  ask_text(io, figures, "@X0FPassword (One Word Please!)? ", "@X0B(%-12s)", masked(user.password),
           true);
  const std::string password = read_line(io, figures, 12, Echo::masked);
  if (!password.empty()) user.password = upper_case(password);

  new_line(io, figures);
  ask_text(io, figures, "@X0BCity and State Calling From? ", "@X0C(%-24s)", user.city, true);
  take_text(io, figures, user.city, 24);

  new_line(io, figures);
  ask_text(io, figures, "@X0ABusiness or Data Phone # Is? ", "@X0A(%-13s)", user.business_phone,
           false);
  take_text(io, figures, user.business_phone, 13);

  new_line(io, figures);
  ask_text(io, figures, "@X0F            Home Phone # Is? ", "@X0D(%-13s)", user.home_phone, false);
  take_text(io, figures, user.home_phone, 13);

  new_line(io, figures);
  ask_text(io, figures, "@X0F              Users Comment? ", "@X0E(%-30s)", user.user_comment, false);
  take_text(io, figures, user.user_comment, 30);

  new_line(io, figures);
  ask_text(io, figures, "@X0F              Sysop Comment? ", "@X09(%-30s)", user.sysop_comment, false);
  take_text(io, figures, user.sysop_comment, 30);

  new_line(io, figures);
  ask_level(io, figures, "@X0FEnter User's Security Level? ", "@X0B(%-3d)", user.security_level);
  take_level(io, figures, user.security_level);

  new_line(io, figures);
  ask_level(io, figures, "@X0F   Exp. Reg. Security Level? ", "@X0C(%-3d)", user.expired_security);
  take_level(io, figures, user.expired_security);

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
