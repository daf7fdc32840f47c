// The host's exchange files as the door holds them for a call: PCBOARD.SYS
// and the USERS.SYS header and user record as read, the values taken out of
// them, and the working copies the console and registration change.
#pragma once
#include <cstdint>
#include <string>

#include "records/pcboard_sys.h"
#include "records/users_sys.h"

namespace valtren {

// Working copies of the USERS.SYS fixed-record fields that the console and
// registration change; rewrite_users_sys copies them back into the image.
// Each is named as its field in users_sys_record.
struct UserFields {
  std::string name;
  std::string city;
  std::string password;
  std::string business_phone;
  std::string home_phone;
  std::string user_comment;
  std::string sysop_comment;
  uint8_t expert_mode = 0, protocol = 0, page_length = 0;  // carried through
  int16_t security_level = 0;
  uint16_t times_on = 0;
  uint16_t files_uploaded = 0;
  uint16_t files_downloaded = 0;
  int16_t minutes_on_today = 0;
  int16_t expired_level = 0;
  uint16_t last_conference = 0;
  int32_t total_bytes_downloaded = 0;
  int32_t total_bytes_uploaded = 0;
  int32_t messages_read = 0;
  int32_t messages_left = 0;
};

// The most characters a user-record text holds: its width less the zero
// that ends it as the host writes it. Registration's answers and the status
// lines are as wide.
constexpr int text_room(ZeroText field) { return static_cast<int>(field.width) - 1; }

// Values taken out of the PCBOARD.SYS image at start, each from the
// pcboard_sys field of its name.
struct CallFields {
  std::string first_name;     // up to the first blank
  std::string full_name;      // trailing blanks cut
  std::string connect_speed;  // trailing blanks cut ("Local" is shown in local mode)
  std::string logon_time;     // "HH:MM"
  std::string port_speed;     // as cut for the line settings
  uint8_t node_number = 0;
  char port_digit = ' ';
};

struct HostImages {
  std::string host_dir;  // ends with a separator
  // Qualified: the members share their names with the tables' namespaces.
  ::valtren::pcboard_sys::Image pcboard_sys{};
  users_sys_header::Image users_header{};
  users_sys_record::Image users_record{};
  UserFields user;
  CallFields call;
};

}  // namespace valtren
