// The sysop's function keys and the actions that adjust the call. The chat
// table differs from the normal one only in F10, so F10 ends a chat it
// started.
#include "door/sysop_keys.h"

#include "door/chat.h"
#include "door/door_state.h"
#include "door/dos_shell.h"
#include "door/call_guards.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/host_files.h"
#include "door/main_menu.h"
#include "door/registration.h"
#include "door/status_lines.h"
#include "platform/keys.h"

namespace valtren {

namespace {

int run_shell(DoorState& state) { return sysop_dos_shell(state), 0; }
int run_registration(DoorState& state) { return online_registration(state), 0; }
int start_chat(DoorState& state) { return sysop_chat(state), 0; }
int stop_chat(DoorState& state) { return end_chat(state), 0; }
int next_page(DoorState& state) { return show_next_status_page(state), 0; }

constexpr SysopKeyTable make_table(SysopAction f10_action) {
  return {{
      {keys::alt_x, toggle_exit_flag},
      {keys::f5, run_shell},
      {keys::alt_f1, take_time},
      {keys::alt_f2, give_time},
      {keys::alt_f9, lower_security},
      {keys::alt_f10, raise_security},
      {keys::f4, toggle_page_bell},
      {keys::f6, run_registration},
      {keys::f7, toggle_caller_alarm},
      {keys::f8, disconnect_caller},
      {keys::f2, lock_caller_out},
      {keys::f10, f10_action},
      {keys::alt_h, next_page},
      {keys::alt_n, toggle_next_flag},
      {0, nullptr},
  }};
}

constexpr SysopKeyTable normal_table = make_table(start_chat);
constexpr SysopKeyTable chat_table = make_table(stop_chat);

// Alt-X and Alt-N share the one flag: setting one clears the other.
int toggle_sysop_flag(DoorState& state, char flag) {
  take_console_values(state);
  const auto before = state.pcboard_sys;
  char& working = state.console.sysop_flag;
  working = working == flag ? ' ' : flag;
  state.pcboard_sys[8] = static_cast<uint8_t>(working);
  draw_status_lines(state);
  rewrite_pcboard_sys(state, before);
  return 0;
}

// "-1" is on, anything else counts as off.
int toggle_switch(DoorState& state, std::array<char, 2>& working, int offset) {
  const auto before = state.pcboard_sys;
  working = working[0] == '-' ? std::array<char, 2>{' ', '0'} : std::array<char, 2>{'-', '1'};
  state.pcboard_sys[offset] = static_cast<uint8_t>(working[0]);
  state.pcboard_sys[offset + 1] = static_cast<uint8_t>(working[1]);
  rewrite_pcboard_sys(state, before);
  draw_status_lines(state);
  return 0;
}

}  // namespace

const SysopKeyTable& sysop_key_table(KeyTable which) {
  return which == KeyTable::chat ? chat_table : normal_table;
}

int dispatch_sysop_key(DoorState& state, uint16_t key) {
  return dispatch_sysop_key(state, key, KeyTable::normal);
}

int dispatch_sysop_key(DoorState& state, uint16_t key, KeyTable which) {
  take_console_values(state);
  for (const SysopKey& entry : sysop_key_table(which)) {
    if (entry.key == 0) break;
    if (entry.key == key) return entry.action(state);
  }
  return 0;
}

int toggle_exit_flag(DoorState& state) { return toggle_sysop_flag(state, 'X'); }
int toggle_next_flag(DoorState& state) { return toggle_sysop_flag(state, 'N'); }

int toggle_page_bell(DoorState& state) {
  take_console_values(state);
  return toggle_switch(state, state.console.page_bell, 4);
}

int toggle_caller_alarm(DoorState& state) {
  take_console_values(state);
  return toggle_switch(state, state.console.caller_alarm, 6);
}

// One press brings a caller with 6 to 9 minutes down to 5, and takes 5
// from anyone with 10 or more.
int take_time(DoorState& state) {
  const int left = state.minutes_left;
  if (left <= 0) return 0;
  int taken = 1;
  if (left >= 10) taken = 5;
  else if (left >= 7) taken = left - 5;
  state.minutes_adjust = static_cast<int16_t>(state.minutes_adjust - taken);
  check_time_limit(state);
  draw_status_lines(state);
  return 0;
}

int give_time(DoorState& state) {
  if (state.minutes_left < 995) state.minutes_adjust = static_cast<int16_t>(state.minutes_adjust + 5);
  check_time_limit(state);
  draw_status_lines(state);
  return 0;
}

int lower_security(DoorState& state) {
  int16_t& level = state.user.security_level;
  if (level <= -1) return 0;
  int lowered = level - (level > 9 ? 5 : 1);
  if (lowered == -1) lowered = 0;
  level = static_cast<int16_t>(lowered);
  draw_status_lines(state);
  return 0;
}

int raise_security(DoorState& state) {
  int16_t& level = state.user.security_level;
  if (level >= 995) return 0;
  ++level;
  draw_status_lines(state);
  return 0;
}

// A lock-out that cannot be written changes nothing: the caller stays on,
// and the sysop, told why, can still disconnect with F8.
int lock_caller_out(DoorState& state) {
  const int16_t level = state.user.security_level;
  state.user.security_level = 0;
  if (!rewrite_users_sys(state)) {
    state.user.security_level = level;
    return 0;
  }
  say(state, "@X0FYou Have Been @X0ELocked @X0FOut Of This System");
  new_line(state);
  new_line(state);
  hang_up(state);
  return_to_host(state);
}

int disconnect_caller(DoorState& state) {
  say(state, "@X0FAutomatic Disconnect....");
  hang_up(state);
  return_to_host(state);
}

}  // namespace valtren
