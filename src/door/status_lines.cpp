// The status lines as the door sees them: which page shows, and the values
// each page takes from the parts of the call.
#include "door/status_lines.h"

#include <cstring>

#include "door/call_devices.h"
#include "door/call_figures.h"
#include "door/console_state.h"
#include "door/host_images.h"
#include "door/status_view.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "records/little_endian.h"

namespace valtren {

namespace {

// A zero-terminated text of the user record image (the whole field when it
// holds no zero).
std::string record_text(const HostImages& host, std::size_t at, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(host.users_record.data()) + at;
  return std::string(p, strnlen(p, size));
}

StatusView view_of(CallDevices& io, const HostImages& host, const CallFigures& figures,
                   const ConsoleState& console) {
  const UserFields& user = host.user;
  StatusView v;
  v.speed = io.local_mode ? std::string("Local") : host.call.connect_speed;
  v.full_name = host.call.full_name;
  v.city = user.city;
  v.logon_time = host.call.logon_time;
  v.node = host.call.node_number;  // 0 to 255, as the host writes it
  v.word_180 = user.word_180;
  v.sysop_flag = console.sysop_flag;
  v.ansi_mode = io.ansi_mode;
  const std::tm now = io.clock.local_now();
  v.today_month = now.tm_mon + 1;
  v.today_day = now.tm_mday;
  v.today_year = now.tm_year;
  v.now_hour = now.tm_hour;
  v.now_minute = now.tm_min;
  v.times_on = user.times_on;
  v.word_186 = user.word_186;
  v.security = user.security_level;
  v.minutes_left = figures.minutes_left;
  // The details page shows the record as last written, except the password,
  // which is the working copy.
  v.business_phone = record_text(host, 64, 14);
  v.home_phone = record_text(host, 78, 14);
  v.expiry_day = le::get_u16(host.users_record, 182);
  v.password = user.password;
  v.user_comment = record_text(host, 118, 31);
  v.sysop_comment = record_text(host, 149, 31);
  v.messages_left = user.messages_left;
  v.files_uploaded = user.files_uploaded;
  v.bytes_uploaded = user.total_bytes_uploaded;
  v.messages_read = user.messages_read;
  v.files_downloaded = user.files_downloaded;
  v.bytes_downloaded = user.total_bytes_downloaded;
  return v;
}

}  // namespace

void take_console_values(ConsoleState& console, const HostImages& host) {
  if (console.values_taken) return;
  console.values_taken = true;
  console.sysop_flag = static_cast<char>(host.pcboard_sys[8]);
  console.page_bell = {static_cast<char>(host.pcboard_sys[4]),
                       static_cast<char>(host.pcboard_sys[5])};
  console.caller_alarm = {static_cast<char>(host.pcboard_sys[6]),
                          static_cast<char>(host.pcboard_sys[7])};
}

void draw_status_page(CallDevices& io, const HostImages& host, const CallFigures& figures,
                      ConsoleState& console, int page) {
  take_console_values(console, host);
  console.status_page = (page >= 0 && page <= 3) ? page : 0;
  draw_status_view(io.screen, view_of(io, host, figures, console), console.status_page);
}

void draw_status_lines(CallDevices& io, const HostImages& host, const CallFigures& figures,
                       ConsoleState& console) {
  draw_status_page(io, host, figures, console, 0);
}

void show_next_status_page(CallDevices& io, const HostImages& host, const CallFigures& figures,
                           ConsoleState& console) {
  draw_status_page(io, host, figures, console, (console.status_page + 1) % 4);
}

}  // namespace valtren
