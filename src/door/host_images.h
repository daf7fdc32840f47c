// The host's exchange files as the door holds them for a call: PCBOARD.SYS
// and the USERS.SYS header and user record as read, the values taken out of
// them, and the working copies the console and registration change.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace valtren {

// Working copies of the USERS.SYS fixed-record fields that the console and
// registration change; rewrite_users_sys copies them back into the image.
struct UserFields {
  std::string name;            // 0, 26 bytes
  std::string city;            // 26, 25
  std::string password;        // 51, 13
  std::string business_phone;  // 64, 14
  std::string home_phone;      // 78, 14
  std::string user_comment;    // 118, 31
  std::string sysop_comment;   // 149, 31
  uint8_t byte_100 = 0, byte_101 = 0, byte_109 = 0;
  int16_t security_level = 0;        // 105
  uint16_t times_on = 0;             // 107
  uint16_t files_uploaded = 0;       // 110
  uint16_t files_downloaded = 0;     // 112
  int16_t word_180 = 0;              // 180
  int16_t expired_security = 0;      // 184
  uint16_t word_186 = 0;             // 186
  int32_t total_bytes_downloaded = 0;  // 188
  int32_t total_bytes_uploaded = 0;    // 192
  int32_t messages_read = 0;           // 210
  int32_t messages_left = 0;           // 214
};

// Values taken out of the PCBOARD.SYS image at start.
struct CallFields {
  std::string first_name;     // 25, up to the first blank
  std::string full_name;      // 84, trailing blanks cut
  std::string connect_speed;  // 18, trailing blanks cut ("Local" is shown in local mode)
  std::string logon_time;     // 56, "HH:MM"
  std::string port_speed;     // 13, as cut for the line settings
  uint8_t node_number = 0;    // 111
  char port_digit = ' ';      // 125
};

struct HostImages {
  std::string host_dir;  // ends with a separator
  std::array<uint8_t, 128> pcboard_sys{};
  std::array<uint8_t, 40> users_header{};
  std::array<uint8_t, 218> users_record{};
  UserFields user;
  CallFields call;
};

}  // namespace valtren
