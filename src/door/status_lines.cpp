// The status lines as the door sees them: which page shows, and the values
// each page takes from the call's state.
#include "door/status_lines.h"

#include <cstring>

#include "door/door_state.h"
#include "door/status_view.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "records/little_endian.h"

namespace valtren {

namespace {

// A zero-terminated text of the user record image (the whole field when it
// holds no zero).
std::string record_text(const DoorState& state, std::size_t at, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(state.users_record.data()) + at;
  return std::string(p, strnlen(p, size));
}

StatusView view_of(DoorState& state) {
  const ConsoleState& console = state.console;
  const UserFields& user = state.user;
  StatusView v;
  v.speed = state.local_mode ? std::string("Local") : state.call.connect_speed;
  v.full_name = state.call.full_name;
  v.city = user.city;
  v.logon_time = state.call.logon_time;
  v.node = state.call.node_number;  // 0 to 255, as the host writes it
  v.word_180 = user.word_180;
  v.sysop_flag = console.sysop_flag;
  v.ansi_mode = state.ansi_mode;
  const std::tm now = state.clock.local_now();
  v.today_month = now.tm_mon + 1;
  v.today_day = now.tm_mday;
  v.today_year = now.tm_year;
  v.now_hour = now.tm_hour;
  v.now_minute = now.tm_min;
  v.times_on = user.times_on;
  v.word_186 = user.word_186;
  v.security = user.security_level;
  v.minutes_left = state.minutes_left;
  // The details page shows the record as last written, except the password,
  // which is the working copy.
  v.business_phone = record_text(state, 64, 14);
  v.home_phone = record_text(state, 78, 14);
  v.expiry_day = le::get_u16(state.users_record, 182);
  v.password = user.password;
  v.user_comment = record_text(state, 118, 31);
  v.sysop_comment = record_text(state, 149, 31);
  v.messages_left = user.messages_left;
  v.files_uploaded = user.files_uploaded;
  v.bytes_uploaded = user.total_bytes_uploaded;
  v.messages_read = user.messages_read;
  v.files_downloaded = user.files_downloaded;
  v.bytes_downloaded = user.total_bytes_downloaded;
  return v;
}

}  // namespace

void take_console_values(DoorState& state) {
  ConsoleState& console = state.console;
  if (console.values_taken) return;
  console.values_taken = true;
  console.sysop_flag = static_cast<char>(state.pcboard_sys[8]);
  console.page_bell = {static_cast<char>(state.pcboard_sys[4]),
                       static_cast<char>(state.pcboard_sys[5])};
  console.caller_alarm = {static_cast<char>(state.pcboard_sys[6]),
                          static_cast<char>(state.pcboard_sys[7])};
}

void draw_status_page(DoorState& state, int page) {
  take_console_values(state);
  state.console.status_page = (page >= 0 && page <= 3) ? page : 0;
  draw_status_view(state.screen, view_of(state), state.console.status_page);
}

void draw_status_lines(DoorState& state) { draw_status_page(state, 0); }

void show_next_status_page(DoorState& state) {
  draw_status_page(state, (state.console.status_page + 1) % 4);
}

}  // namespace valtren
