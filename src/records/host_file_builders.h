// The host's records made from values, the way the host writes them: one
// builder each for PCBOARD.SYS, USERS.SYS, a USERS.INF directory entry and a
// name-index entry, for the sample board, the tests and the fuzz seeds. The
// programs themselves never build these; they rewrite images they read.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/bank_record.h"
#include "records/pcboard_sys.h"
#include "records/pcbndx.h"
#include "records/users_inf_layout.h"
#include "records/users_sys.h"

namespace valtren {

// A text written as a C program writes it into a char array: at most
// width - 1 characters and zeros after them.
inline void store_c_string(std::span<uint8_t> b, ZeroText f, std::string_view text) {
  // For a field of width 10 and a 12-character text, the first 9 characters are passed on; a text
  // shorter than width - 1 passes whole.
  store(b, f, text.substr(0, f.width - 1));
}

// ---- PCBOARD.SYS -----------------------------------------------------------

struct PcboardSysValues {
  bool display = true;
  bool printer = false;
  bool page_bell = false;
  bool caller_alarm = true;
  char sysop_flag = ' ';
  bool error_corrected = false;
  char graphics = 'Y';
  char node_chat = 'A';
  std::string port_speed = "38400";
  std::string connect_speed = "Local";
  uint16_t user_record = 0;
  std::string first_name;
  std::string password;
  // 1215 is the number of minutes after midnight for 20:15, the same moment as logon_time, so
  // change the two together.
  int16_t logon_minute = 20 * 60 + 15;
  int16_t time_used_today = 0;
  std::string logon_time = "20:15";
  int16_t time_allowed = 60;
  int16_t daily_allowance = 2048;  // K bytes
  uint8_t conference = 0;
  // Only the first byte is set to 0x01; the other four are zero.
  std::array<uint8_t, 5> conferences_joined{0x01};  // the main conference
  std::array<uint8_t, 5> conferences_scanned{0x01};
  int16_t conference_add_time = 0;
  int16_t minute_adjustment = 0;
  std::string language;  // empty: none, four zero bytes
  std::string full_name;
  int16_t minutes_left = 60;
  uint8_t node_number = 1;
  std::string event_time = "04:00";
  bool event_active = false;
  bool event_slides = false;
  std::array<uint8_t, 4> memorized_message{};  // the BASIC real 0
  char port_digit = '0';
};

// Pre-filled with blanks as the host does, so the two reserved bytes are blanks.
inline pcboard_sys::Image make_pcboard_sys(const PcboardSysValues& v) {
  namespace f = pcboard_sys;
  f::Image b;
  // Blanks go in first and each field then overwrites its own bytes, so any byte no field covers
  // stays a blank instead of zero.
  b.fill(' ');
  // Every yes/no field is written as one of the two texts that pcboard_sys names on and off.
  auto flag = [](bool set) -> std::string_view { return set ? f::on : f::off; };
  store(b, f::display, flag(v.display));
  store(b, f::printer, flag(v.printer));
  store(b, f::page_bell, flag(v.page_bell));
  store(b, f::caller_alarm, flag(v.caller_alarm));
  // The one-character views point into v, which outlives the store call.
  store(b, f::sysop_flag, std::string_view(&v.sysop_flag, 1));
  store(b, f::error_corrected, flag(v.error_corrected));
  store(b, f::graphics, std::string_view(&v.graphics, 1));
  store(b, f::node_chat, std::string_view(&v.node_chat, 1));
  store(b, f::port_speed, v.port_speed);
  store(b, f::connect_speed, v.connect_speed);
  // Numeric and byte-array members go through the store overload for their field type.
  store(b, f::user_record, v.user_record);
  store(b, f::first_name, v.first_name);
  store(b, f::password, v.password);
  store(b, f::logon_minute, v.logon_minute);
  store(b, f::time_used_today, v.time_used_today);
  store(b, f::logon_time, v.logon_time);
  store(b, f::time_allowed, v.time_allowed);
  store(b, f::daily_allowance, v.daily_allowance);
  store(b, f::conference, v.conference);
  store(b, f::conferences_joined, v.conferences_joined);
  store(b, f::conferences_scanned, v.conferences_scanned);
  store(b, f::conference_add_time, v.conference_add_time);
  store(b, f::minute_adjustment, v.minute_adjustment);
  store(b, f::language, v.language);
  store(b, f::full_name, v.full_name);
  store(b, f::minutes_left, v.minutes_left);
  store(b, f::node_number, v.node_number);
  store(b, f::event_time, v.event_time);
  store(b, f::event_active, flag(v.event_active));
  store(b, f::event_slides, flag(v.event_slides));
  store(b, f::memorized_message, v.memorized_message);
  store(b, f::port_digit, std::string_view(&v.port_digit, 1));
  return b;
}

// ---- USERS.SYS -------------------------------------------------------------

struct UsersSysHeaderValues {
  uint16_t version = 145;
  uint32_t user_record = 0;
  uint16_t entry_count = 0;  // the variable block: 4 x entries + blocks x size
  uint16_t block_count = 0;
  uint16_t block_size = 0;
  std::string app_name = "PCB-VALTREN";
  uint16_t app_version = 100;
  // The default of 55 is the size store_bank_record produces, so this header agrees with a bank
  // record that make_users_sys appends.
  uint16_t app_record_size = BankRecord::size;
  uint16_t app_conference_size = 0;
  uint32_t app_offset = 0;
  uint8_t written_flag = 0;
};

inline users_sys_header::Image make_users_sys_header(const UsersSysHeaderValues& v) {
  namespace f = users_sys_header;
  // The image starts zeroed. fixed_record_size comes from users_sys_record::size, not from the
  // values, so it always matches an image from make_user_record.
  f::Image b{};
  store(b, f::version, v.version);
  store(b, f::user_record, v.user_record);
  store(b, f::fixed_record_size, uint16_t{users_sys_record::size});
  store(b, f::entry_count, v.entry_count);
  store(b, f::block_count, v.block_count);
  store(b, f::block_size, v.block_size);
  // The default name has 11 characters; a longer one is cut to the field width less one.
  store_c_string(b, f::app_name, v.app_name);
  store(b, f::app_version, v.app_version);
  store(b, f::app_record_size, v.app_record_size);
  store(b, f::app_conference_size, v.app_conference_size);
  store(b, f::app_offset, v.app_offset);
  store(b, f::written_flag, v.written_flag);
  return b;
}

struct UserRecordValues {
  std::string name;
  std::string city;
  std::string password;
  std::string business_phone;
  std::string home_phone;
  uint16_t last_date_on = 0;  // day numbers
  std::string last_time_on;
  uint8_t expert_mode = 0;
  uint8_t protocol = 0;
  uint8_t packed_flags = 0;
  uint16_t last_dir_scan = 0;
  int16_t security_level = 0;
  uint16_t times_on = 0;
  uint8_t page_length = 0;
  uint16_t files_uploaded = 0;
  uint16_t files_downloaded = 0;
  int32_t bytes_downloaded_today = 0;
  std::string user_comment;
  std::string sysop_comment;
  int16_t minutes_on_today = 0;
  uint16_t registration_expires = 0;
  int16_t expired_level = 0;
  uint16_t last_conference = 0;
  int32_t total_bytes_downloaded = 0;
  int32_t total_bytes_uploaded = 0;
  uint8_t delete_flag = 0;
  uint32_t users_inf_record = 0;
  int32_t messages_read = 0;
  int32_t messages_left = 0;
};

inline users_sys_record::Image make_user_record(const UserRecordValues& v) {
  namespace f = users_sys_record;
  // The image is zeroed, so a number left at its default is zero and each text is cut to its field
  // width less one, with zeros after it.
  f::Image b{};
  store_c_string(b, f::name, v.name);
  store_c_string(b, f::city, v.city);
  store_c_string(b, f::password, v.password);
  store_c_string(b, f::business_phone, v.business_phone);
  store_c_string(b, f::home_phone, v.home_phone);
  store(b, f::last_date_on, v.last_date_on);
  store_c_string(b, f::last_time_on, v.last_time_on);
  store(b, f::expert_mode, v.expert_mode);
  store(b, f::protocol, v.protocol);
  store(b, f::packed_flags, v.packed_flags);
  store(b, f::last_dir_scan, v.last_dir_scan);
  store(b, f::security_level, v.security_level);
  store(b, f::times_on, v.times_on);
  store(b, f::page_length, v.page_length);
  store(b, f::files_uploaded, v.files_uploaded);
  store(b, f::files_downloaded, v.files_downloaded);
  store(b, f::bytes_downloaded_today, v.bytes_downloaded_today);
  store_c_string(b, f::user_comment, v.user_comment);
  store_c_string(b, f::sysop_comment, v.sysop_comment);
  store(b, f::minutes_on_today, v.minutes_on_today);
  store(b, f::registration_expires, v.registration_expires);
  store(b, f::expired_level, v.expired_level);
  store(b, f::last_conference, v.last_conference);
  store(b, f::total_bytes_downloaded, v.total_bytes_downloaded);
  store(b, f::total_bytes_uploaded, v.total_bytes_uploaded);
  store(b, f::delete_flag, v.delete_flag);
  store(b, f::users_inf_record, v.users_inf_record);
  store(b, f::messages_read, v.messages_read);
  store(b, f::messages_left, v.messages_left);
  return b;
}

// The whole file: header, fixed record, the variable block and the bank
// record (none: the file ends after the variable block).
inline std::vector<uint8_t> make_users_sys(const users_sys_header::Image& header,
                                           const users_sys_record::Image& record,
                                           std::span<const uint8_t> variable_block,
                                           const std::optional<BankRecord>& bank) {
  // The pieces are appended in file order and no sizes are checked. variable_block must have the
  // length the header's counts give: for example, 2 entries and 1 block of 16 bytes make 4 x 2 +
  // 16 = 24 bytes.
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), record.begin(), record.end());
  out.insert(out.end(), variable_block.begin(), variable_block.end());
  // With no bank record nothing is appended, so the file ends after the variable block.
  if (bank) {
    // The bank record is serialised the same way as for USERS.INF, as 55 bytes.
    const BankBytes b = store_bank_record(*bank);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// ---- USERS.INF directory entry, name-index entry ----------------------------

struct TpaEntryValues {
  std::string app_name;
  uint32_t app_offset = 0;
  uint16_t app_version = 100;
  uint16_t app_record_size = 0;
  uint16_t app_conference_size = 0;
  std::string keyword;
};

inline std::array<uint8_t, tpa_entry::size> make_tpa_entry(const TpaEntryValues& v) {
  // The entry is zeroed first. app_name and keyword go through store_c_string, so each is cut to
  // width - 1 characters, while the numbers use store.
  std::array<uint8_t, tpa_entry::size> b{};
  store_c_string(b, tpa_entry::app_name, v.app_name);
  store(b, tpa_entry::app_version, v.app_version);
  store(b, tpa_entry::app_record_size, v.app_record_size);
  store(b, tpa_entry::app_conference_size, v.app_conference_size);
  store_c_string(b, tpa_entry::keyword, v.keyword);
  store(b, tpa_entry::app_offset, v.app_offset);
  return b;
}

inline std::array<uint8_t, pcbndx::size> make_index_entry(uint16_t record_number,
                                                         std::string_view name) {
  std::array<uint8_t, pcbndx::size> b{};
  store(b, pcbndx::record_number, record_number);
  // The name goes through store directly rather than store_c_string, so it is not cut to width - 1
  // here. How a long or short name is fitted depends on the index_name field type.
  store(b, pcbndx::index_name, name);
  return b;
}

}  // namespace valtren
