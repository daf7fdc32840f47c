// The sysop's function keys and the actions that adjust the call. The chat
// table differs from the normal one only in F10, so F10 ends a chat it
// started.
#include "door/sysop_keys.h"

#include <cerrno>
#include <string_view>

#include "door/call_end.h"
#include "door/call_exits.h"
#include "door/call_figures.h"
#include "door/call_guards.h"
#include "door/caller_output.h"
#include "door/chat.h"
#include "door/console_state.h"
#include "door/door_port.h"
#include "door/dos_shell.h"
#include "door/host_files.h"
#include "door/host_images.h"
#include "door/local_screen.h"
#include "door/registration.h"
#include "door/status_lines.h"
#include "door/transaction_log.h"
#include "platform/keys.h"

namespace valtren {

namespace {

// Thin overloads that unpack the console. With them, the actions below take a single SysopConsole,
// like every table entry.
void draw_status_lines(SysopConsole& c) { draw_status_lines(c.io, c.host, c.figures, c.console); }
void check_time_limit(SysopConsole& c) { check_time_limit(c.io, c.figures); }

// The comma operator runs the void call and then yields 0, which fits the int return that
// SysopAction requires.
int run_shell(SysopConsole& c) { return sysop_dos_shell(c.io, c.figures, c.console), 0; }
int run_registration(SysopConsole& c) {
  return online_registration(c.io, c.host, c.figures, c.console), 0;
}
int start_chat(SysopConsole& c) { return sysop_chat(c.io, c.figures, c.console), 0; }
int stop_chat(SysopConsole& c) { return end_chat(c.console), 0; }
int next_page(SysopConsole& c) {
  return show_next_status_page(c.io, c.host, c.figures, c.console), 0;
}

// Both tables come from this one list, so they can differ only in the F10 entry. The {0, nullptr}
// end mark makes 15 entries, the size of SysopKeyTable, and dispatch stops at it.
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

// Built at compile time. sysop_key_table hands out references to these two, so they live for the
// whole program.
constexpr SysopKeyTable normal_table = make_table(start_chat);
constexpr SysopKeyTable chat_table = make_table(stop_chat);

// Alt-X and Alt-N share the one flag: setting one clears the other.
int toggle_sysop_flag(SysopConsole& c, char flag) {
  // Taken first, so the working flag reflects PCBOARD.SYS before it is flipped.
  take_console_values(c.console, c.host);
  // The whole image is copied so a failed write can put every byte back.
  const auto before = c.host.pcboard_sys;
  char& working = c.console.sysop_flag;
  const char was = working;
  // Pressing the key for the flag already set clears it to a blank. Otherwise its letter replaces
  // the flag. With 'N' set, Alt-X gives 'X'; pressed again, ' '.
  working = working == flag ? ' ' : flag;
  store(c.host.pcboard_sys, pcboard_sys::sysop_flag, std::string_view(&working, 1));
  // Drawn before the write, so the sysop sees the new flag at once. If the write fails,
  // rewrite_pcboard_sys redraws from the restored image.
  draw_status_lines(c);
  // Opened before the write and closed with done() only after it returns. While it is open,
  // log_notice folds any notice into this line.
  LoggedChange change(c.io, "sysop-flag", std::nullopt, std::nullopt,
                      sysop_flag_change(was, working));
  rewrite_pcboard_sys(c, before);
  change.done();
  return 0;
}

// "-1" is on, anything else counts as off.
int toggle_switch(SysopConsole& c, std::array<char, 2>& working, BlankText field, const char* name) {
  const auto before = c.host.pcboard_sys;
  // Only a leading '-' counts as on. " 0", or anything else, is off and becomes "-1".
  const bool was_on = working[0] == '-';
  working = working[0] == '-' ? std::array<char, 2>{' ', '0'} : std::array<char, 2>{'-', '1'};
  store(c.host.pcboard_sys, field, std::string_view(working.data(), working.size()));
  LoggedChange change(c.io, name, std::nullopt, std::nullopt,
                      std::string(was_on ? "on>off" : "off>on"));
  rewrite_pcboard_sys(c, before);
  change.done();
  // Here the redraw comes after the write, unlike toggle_sysop_flag.
  draw_status_lines(c);
  return 0;
}

}  // namespace

const SysopKeyTable& sysop_key_table(KeyTable which) {
  // Any value but chat gives the normal table.
  return which == KeyTable::chat ? chat_table : normal_table;
}

void SysopConsole::run_in_answer(uint16_t key) { dispatch_sysop_key(*this, key, KeyTable::normal); }

void SysopConsole::run_in_wait(uint16_t key) {
  // This picks the table by whether chat runs, so F10 starts a chat outside one and ends it
  // inside.
  dispatch_sysop_key(*this, key, console.chat_active ? KeyTable::chat : KeyTable::normal);
}

// A linear scan that stops at the end mark. A key word of 0 hits the end mark first, so it runs
// nothing and returns 0.
int dispatch_sysop_key(SysopConsole& sysop, uint16_t key, KeyTable which) {
  // The working switches are filled before any action can read or flip them.
  take_console_values(sysop.console, sysop.host);
  for (const SysopKey& entry : sysop_key_table(which)) {
    if (entry.key == 0) break;
    if (entry.key == key) return entry.action(sysop);
  }
  return 0;
}

void rewrite_pcboard_sys(SysopConsole& sysop, const pcboard_sys::Image& before) {
  const WriteOutcome outcome = write_pcboard_sys_creating(sysop.host);
  // A successful write keeps the new image. Nothing else happens.
  if (outcome.ok()) return;
  sysop.host.pcboard_sys = before;
  // The console's switches mirror the image: take them from it again.
  sysop.console.values_taken = false;
  take_console_values(sysop.console, sysop.host);
  draw_status_lines(sysop);
  for (const WriteFailure& failure : outcome.failures) local_notice(sysop.io, failure_text(failure));
  // The missing-file notice is added only when the first failure's error is ENOENT.
  if (outcome.failures.front().error == ENOENT)
    local_notice(sysop.io, "Sysop --> PCBoard.SYS file missing!!\n\n");
  // The call ends here with status 0, after the sysop has been shown why.
  end_call(sysop.io, 0);
}

// Here `before` is the current image, so a failed write leaves the image unchanged.
void rewrite_pcboard_sys(SysopConsole& sysop) { rewrite_pcboard_sys(sysop, sysop.host.pcboard_sys); }

int toggle_exit_flag(SysopConsole& sysop) { return toggle_sysop_flag(sysop, 'X'); }
int toggle_next_flag(SysopConsole& sysop) { return toggle_sysop_flag(sysop, 'N'); }

int toggle_page_bell(SysopConsole& sysop) {
  take_console_values(sysop.console, sysop.host);
  return toggle_switch(sysop, sysop.console.page_bell, pcboard_sys::page_bell, "sysop-page-bell");
}

int toggle_caller_alarm(SysopConsole& sysop) {
  take_console_values(sysop.console, sysop.host);
  return toggle_switch(sysop, sysop.console.caller_alarm, pcboard_sys::caller_alarm, "sysop-alarm");
}

// One press brings a caller with 6 to 9 minutes down to 5, and takes 5
// from anyone with 10 or more.
int take_time(SysopConsole& sysop) {
  // Worked cases: 12 left, 5 taken, 7 remain. 8 left, 3 taken, 5 remain. 6 left, 1 taken, 5
  // remain. 5 or fewer, 1 taken. 0 or less, nothing.
  const int left = sysop.figures.minutes_left;
  if (left <= 0) return 0;
  int taken = 1;
  if (left >= 10) taken = 5;
  else if (left >= 7) taken = left - 5;
  // The cut goes into minutes_adjust, which minutes_left_at adds to the clock's reckoning. The
  // log's after value is recomputed from it.
  sysop.figures.minutes_adjust = static_cast<int16_t>(sysop.figures.minutes_adjust - taken);
  log_time_key(sysop.io, sysop.figures, -taken, static_cast<int16_t>(left));
  // The time-limit guard runs right after the change, before the status redraw.
  check_time_limit(sysop);
  draw_status_lines(sysop);
  return 0;
}

int give_time(SysopConsole& sysop) {
  // The cap applies to the minutes before the gift: 994 left becomes 999. At 995 or more nothing
  // is added, but the guard and the redraw still run.
  if (sysop.figures.minutes_left < 995) {
    sysop.figures.minutes_adjust = static_cast<int16_t>(sysop.figures.minutes_adjust + 5);
    log_time_key(sysop.io, sysop.figures, 5, sysop.figures.minutes_left);
  }
  check_time_limit(sysop);
  draw_status_lines(sysop);
  return 0;
}

int lower_security(SysopConsole& sysop) {
  int16_t& level = sysop.host.user.security_level;
  // A level of -1 or below is left alone.
  if (level <= -1) return 0;
  const int16_t before = level;
  // Above 9 the level drops by 5, otherwise by 1. So 12 gives 7, 10 gives 5, and 9 gives 8. From 0
  // the result -1 is held at 0, so nothing changes and no line is logged.
  int lowered = level - (level > 9 ? 5 : 1);
  if (lowered == -1) lowered = 0;
  level = static_cast<int16_t>(lowered);
  if (level != before) log_security_key(sysop.io, before, level);
  draw_status_lines(sysop);
  return 0;
}

int raise_security(SysopConsole& sysop) {
  int16_t& level = sysop.host.user.security_level;
  // Capped at 995, one step per press.
  if (level >= 995) return 0;
  ++level;
  // Only the in-memory level moves. The log detail says when USERS.SYS receives it.
  log_security_key(sysop.io, static_cast<int16_t>(level - 1), level);
  draw_status_lines(sysop);
  return 0;
}

// A lock-out that cannot be written changes nothing: the caller stays on,
// and the sysop, told why, can still disconnect with F8.
int lock_caller_out(SysopConsole& sysop) {
  // Kept so a failed write can restore it, and for the log's before value.
  const int16_t level = sysop.host.user.security_level;
  sysop.host.user.security_level = 0;
  LoggedChange change(sysop.io, "sysop-lockout", std::nullopt, std::nullopt,
                      "security level " + std::to_string(level) + ">0");
  // On failure the level goes back, the change is logged as failed, and the caller stays
  // connected.
  if (!rewrite_users_sys(sysop.io, sysop.figures, sysop.host)) {
    sysop.host.user.security_level = level;
    change.failed();
    return 0;
  }
  // On success the ending reason is recorded, the caller is told and hung up on, and control goes
  // back to the host. The function has no return statement after this.
  change.done();
  log_ending(sysop.io, "locked out by the sysop (F2)");
  say(sysop.io, "@X0FYou Have Been @X0ELocked @X0FOut Of This System");
  new_line(sysop.io, sysop.figures);
  new_line(sysop.io, sysop.figures);
  hang_up(sysop.io);
  return_to_host(sysop.io, sysop.figures);
}

int disconnect_caller(SysopConsole& sysop) {
  // log_ending keeps only the first reason given, so an earlier one wins.
  log_ending(sysop.io, "disconnected by the sysop (F8)");
  say(sysop.io, "@X0FAutomatic Disconnect....");
  hang_up(sysop.io);
  return_to_host(sysop.io, sysop.figures);
}

}  // namespace valtren
