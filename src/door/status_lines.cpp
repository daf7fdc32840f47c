// The status lines as the door sees them: which page shows, and the values
// each page takes from the parts of the call.
#include "door/status_lines.h"

#include <array>
#include <span>
#include <string>

#include "door/call_devices.h"
#include "door/call_figures.h"
#include "door/console_state.h"
#include "door/host_images.h"
#include "door/status_view.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "records/users_sys.h"

namespace valtren {

namespace {

// Builds the whole view afresh for every draw, so each page shows the call as it stands at that
// moment. In local mode the speed reads "Local" whatever connect speed the host wrote.
StatusView view_of(CallDevices& io, const HostImages& host, const CallFigures& figures,
                   const ConsoleState& console) {
  const UserFields& user = host.user;
  StatusView v;
  v.speed = io.local_mode ? std::string("Local") : host.call.connect_speed;
  v.full_name = host.call.full_name;
  v.city = user.city;
  v.logon_time = host.call.logon_time;
  v.node = host.call.node_number;  // 0 to 255, as the host writes it
  v.minutes_on_today = user.minutes_on_today;
  v.sysop_flag = console.sysop_flag;
  v.ansi_mode = io.ansi_mode;
  // The clock is read once, so the date and the time on row 24 come from the same instant. tm_mon
  // counts from 0, hence the +1; tm_year is left as years since 1900, and the page prints it
  // modulo 100.
  const std::tm now = io.clock.local_now();
  v.today_month = now.tm_mon + 1;
  v.today_day = now.tm_mday;
  v.today_year = now.tm_year;
  v.now_hour = now.tm_hour;
  v.now_minute = now.tm_min;
  v.times_on = user.times_on;
  v.last_conference = user.last_conference;
  v.security = user.security_level;
  v.minutes_left = figures.minutes_left;
  // The details page shows the record as last written, except the password,
  // which is the working copy.
  namespace f = users_sys_record;
  // The phones, the expiry and both comments are read from the raw users record bytes. The figures
  // above come from the working UserFields instead.
  const std::span<const uint8_t> record(host.users_record);
  v.business_phone = load(record, f::business_phone);
  v.home_phone = load(record, f::home_phone);
  v.registration_expires = load(record, f::registration_expires);
  v.password = user.password;
  v.user_comment = load(record, f::user_comment);
  v.sysop_comment = load(record, f::sysop_comment);
  v.messages_left = user.messages_left;
  v.files_uploaded = user.files_uploaded;
  v.bytes_uploaded = user.total_bytes_uploaded;
  v.messages_read = user.messages_read;
  v.files_downloaded = user.files_downloaded;
  v.bytes_downloaded = user.total_bytes_downloaded;
  return v;
}

// A two-character switch ("-1" on, " 0" off) as the console holds it.
std::array<char, 2> switch_of(const HostImages& host, BlankText field) {
  // Keeps the first two characters. The static_assert below ties this to both switch fields being
  // two wide.
  const std::string text = load(host.pcboard_sys, field);
  return {text[0], text[1]};
}
static_assert(pcboard_sys::page_bell.width == 2 && pcboard_sys::caller_alarm.width == 2);

}  // namespace

void take_console_values(ConsoleState& console, const HostImages& host) {
  // One-shot: once the working copies are taken, toggles made to them are not overwritten by a
  // later read of the image. Clearing values_taken forces a fresh read.
  if (console.values_taken) return;
  console.values_taken = true;
  // The flag is the first character of its field.
  console.sysop_flag = load(host.pcboard_sys, pcboard_sys::sysop_flag).front();
  console.page_bell = switch_of(host, pcboard_sys::page_bell);
  console.caller_alarm = switch_of(host, pcboard_sys::caller_alarm);
}

void draw_status_page(CallDevices& io, const HostImages& host, const CallFigures& figures,
                      ConsoleState& console, int page) {
  take_console_values(console, host);
  // Any page outside 0 to 3 falls back to page 0 (7 gives 0, -1 gives 0). The page is stored
  // before drawing, so the next Alt-H advances from the page actually shown.
  console.status_page = (page >= 0 && page <= 3) ? page : 0;
  draw_status_view(io.screen, view_of(io, host, figures, console), console.status_page);
}

void draw_status_lines(CallDevices& io, const HostImages& host, const CallFigures& figures,
                       ConsoleState& console) {
  draw_status_page(io, host, figures, console, 0);
}

void show_next_status_page(CallDevices& io, const HostImages& host, const CallFigures& figures,
                           ConsoleState& console) {
  // Wraps after the last page: from page 3, (3 + 1) % 4 gives page 0.
  draw_status_page(io, host, figures, console, (console.status_page + 1) % 4);
}

}  // namespace valtren
