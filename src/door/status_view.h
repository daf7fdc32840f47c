// The values the status lines show, taken out of the call's parts, and the
// drawing of one page from them onto the local screen.
#pragma once
#include <cstdint>
#include <string>

namespace valtren {

class CellScreen;

struct StatusView {
  // Row 23 of page 0.
  std::string speed;       // connect speed, or "Local"
  std::string full_name;
  std::string city;
  std::string logon_time;  // HH:MM
  int node = 0;            // the host's node byte, 0 to 255
  int16_t minutes_on_today = 0;
  char sysop_flag = ' ';
  // Row 24 of page 0.
  bool ansi_mode = false;
  int today_month = 1, today_day = 1, today_year = 0;  // year: since 1900
  uint16_t times_on = 0;
  uint16_t last_conference = 0;
  int16_t security = 0;
  int16_t minutes_left = 0;
  int now_hour = 0, now_minute = 0;
  // Page 2.
  std::string business_phone;
  std::string home_phone;
  uint16_t registration_expires = 0;  // a day number
  std::string password;  // shown masked
  std::string user_comment;
  std::string sysop_comment;
  // Page 3.
  int32_t messages_left = 0;
  uint16_t files_uploaded = 0;
  int32_t bytes_uploaded = 0;
  int32_t messages_read = 0;
  uint16_t files_downloaded = 0;
  int32_t bytes_downloaded = 0;
};

// A registration-expiry day number as MM-DD-YY (years since 1900, modulo
// 100); 0 gives "00-00-00".
std::string day_number_to_date(uint16_t day_number);

// One asterisk per character: the password never shows in the clear.
std::string masked(const std::string& secret);

// Draws page 0 to 3 on rows 23-24, each item cut at its row's end so the
// rows never wrap or scroll, and leaves the work-area window (rows 0-22),
// attribute 0x07, the cursor and the writer's escape-sequence state as they
// were before.
void draw_status_view(CellScreen& screen, const StatusView& view, int page);

}  // namespace valtren
