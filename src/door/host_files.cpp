// Reading and writing PCBOARD.SYS and USERS.SYS: images read once, written
// back whole and in place, so no byte the door does not own ever changes
// and no file changes its length.
#include "door/host_files.h"

#include <fcntl.h>

#include <cstring>
#include <span>

#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "door/main_menu.h"
#include "platform/clock.h"
#include "platform/open_file.h"
#include "records/little_endian.h"

namespace valtren {
namespace {

constexpr std::size_t header_size = 40, record_size = 218;

// A zero-terminated text of a fixed field (the whole field when no zero).
std::string field_text(std::span<const uint8_t> image, int at, int size) {
  const char* p = reinterpret_cast<const char*>(image.data()) + at;
  return std::string(p, strnlen(p, static_cast<std::size_t>(size)));
}

// The text back into its field: its characters and a terminating zero when
// there is room; bytes after the zero stay as they were.
void put_field_text(std::span<uint8_t> image, int at, int size, const std::string& text) {
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(size));
  std::memcpy(image.data() + at, text.data(), n);
  if (n < static_cast<std::size_t>(size)) image[at + n] = 0;
}

// A blank-padded PCBOARD.SYS text, cut at a zero byte and trailing blanks.
std::string padded_text(std::span<const uint8_t> image, int at, int size) {
  std::string s = field_text(image, at, size);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void take_user_fields(DoorState& state) {
  using namespace users_offsets;
  std::span<const uint8_t> r(state.users_record);
  UserFields& u = state.user;
  u.name = field_text(r, name, 26);
  u.city = field_text(r, city, 25);
  u.password = field_text(r, password, 13);
  u.business_phone = field_text(r, business_phone, 14);
  u.home_phone = field_text(r, home_phone, 14);
  u.user_comment = field_text(r, user_comment, 31);
  u.sysop_comment = field_text(r, sysop_comment, 31);
  u.byte_100 = r[100];
  u.byte_101 = r[101];
  u.byte_109 = r[109];
  u.security_level = le::get_i16(r, security_level);
  u.times_on = le::get_u16(r, times_on);
  u.files_uploaded = le::get_u16(r, files_uploaded);
  u.files_downloaded = le::get_u16(r, files_downloaded);
  u.word_180 = le::get_i16(r, word_180);
  u.expired_security = le::get_i16(r, expired_security);
  u.word_186 = le::get_u16(r, word_186);
  u.total_bytes_downloaded = le::get_i32(r, total_downloaded);
  u.total_bytes_uploaded = le::get_i32(r, total_uploaded);
  u.messages_read = le::get_i32(r, messages_read);
  u.messages_left = le::get_i32(r, messages_left);
}

void put_user_fields(DoorState& state) {
  using namespace users_offsets;
  std::span<uint8_t> r(state.users_record);
  const UserFields& u = state.user;
  put_field_text(r, name, 26, u.name);
  put_field_text(r, city, 25, u.city);
  put_field_text(r, password, 13, u.password);
  put_field_text(r, business_phone, 14, u.business_phone);
  put_field_text(r, home_phone, 14, u.home_phone);
  put_field_text(r, user_comment, 31, u.user_comment);
  put_field_text(r, sysop_comment, 31, u.sysop_comment);
  r[100] = u.byte_100;
  r[101] = u.byte_101;
  r[109] = u.byte_109;
  le::put_i16(r, security_level, u.security_level);
  le::put_u16(r, times_on, u.times_on);
  le::put_u16(r, files_uploaded, u.files_uploaded);
  le::put_u16(r, files_downloaded, u.files_downloaded);
  le::put_i16(r, word_180, u.word_180);
  le::put_i16(r, expired_security, u.expired_security);
  le::put_u16(r, word_186, u.word_186);
  le::put_i32(r, total_downloaded, u.total_bytes_downloaded);
  le::put_i32(r, total_uploaded, u.total_bytes_uploaded);
  le::put_i32(r, messages_read, u.messages_read);
  le::put_i32(r, messages_left, u.messages_left);
}

// USERS.SYS opened for update with the header and fixed record written
// back; not open, and the sysop told, when it cannot be opened.
OpenFile update_users_sys(DoorState& state) {
  std::string users = users_sys_path(state);
  OpenFile file = open_dos_file(users, O_RDWR);
  if (!file.ok()) {
    local_notice(state, "Couldn't Open [" + users + "] File");
    return file;
  }
  state.users_header[users_offsets::written_flag] = 1;
  if (file.write_at(0, state.users_header)) file.write_at(header_size, state.users_record);
  return file;
}

}  // namespace

std::string pcboard_sys_path(const DoorState& state) { return state.host_dir + "PCBOARD.SYS"; }
std::string users_sys_path(const DoorState& state) { return state.host_dir + "USERS.SYS"; }

uint32_t variable_block_length(const DoorState& state) {
  std::span<const uint8_t> h(state.users_header);
  uint16_t entries = le::get_u16(h, users_offsets::entry_count);
  uint16_t blocks = le::get_u16(h, users_offsets::block_count);
  uint16_t size = le::get_u16(h, users_offsets::block_size);
  uint16_t entry_bytes = static_cast<uint16_t>(4u * entries);
  uint16_t block_bytes = static_cast<uint16_t>(uint32_t(blocks) * size);
  return uint32_t(entry_bytes) + block_bytes;
}

void read_host_files(DoorState& state) {
  std::string pcboard = pcboard_sys_path(state);
  {
    OpenFile file = open_dos_file(pcboard, O_RDONLY);
    if (!file.ok()) {
      std::string first = "Sysop-> " + pcboard + " file cannot be OPENED or FOUND\n\r";
      local_notice(state, first);
      local_notice(state, "Or the File cannot be opened.  Check your FILES=? in your CONFIG.SYS\r\n");
      end_call(state, 1);
    }
    file.read_at(0, state.pcboard_sys);
  }
  std::string users = users_sys_path(state);
  {
    OpenFile file = open_dos_file(users, O_RDONLY);
    if (!file.ok()) {
      local_notice(state, "Sysop-> " + users + " file cannot be OPENED or FOUND!\n\r");
      end_call(state, 1);
    }
    file.read_at(0, state.users_header);
    file.read_at(header_size, state.users_record);
  }
  take_user_fields(state);
}

void parse_pcboard_sys(DoorState& state) {
  using namespace pcboard_offsets;
  std::span<const uint8_t> p(state.pcboard_sys);
  if (p[graphics] == 'Y') state.ansi_mode = true;
  // The opening rate as the line settings take it: a blank 5th character
  // is cut, then a blank 4th, each on its own.
  std::string speed(reinterpret_cast<const char*>(p.data()) + port_speed, 5);
  if (speed[4] == ' ') speed.resize(4);
  if (speed[3] == ' ') speed.resize(3);
  state.call.port_speed = speed;
  if (p[connect_speed] == 'L') state.local_mode = true;
  state.call.connect_speed = padded_text(p, connect_speed, 5);
  std::string first = field_text(p, first_name, 15);
  state.call.first_name = first.substr(0, first.find(' '));
  state.call.logon_time = field_text(p, logon_time, 5);
  state.call.full_name = padded_text(p, full_name, 25);
  state.call.node_number = p[node_number];
  state.call.port_digit = static_cast<char>(p[port_digit]);
  state.minutes_left = le::get_i16(p, minutes_left);
  start_time_limit(state);
}

void start_time_limit(DoorState& state) {
  state.time_end = static_cast<int64_t>(state.clock.now()) + int64_t(state.minutes_left) * 60;
}

void read_bank_record(DoorState& state) {
  std::string users = users_sys_path(state);
  bool missing = false;
  {
    OpenFile file = open_dos_file(users, O_RDWR);
    if (!file.ok()) {
      // The second placeholder was never given a value; the file's own name
      // is what the sysop needs there.
      local_notice(state, "Sysop the " + users + " is missing [USERS.SYS]!\r\n");
      local_notice(state, "You need to tell PCBoard\n\r");
      local_notice(state, "to CREATE this file upon Opening This Door");
      if (!state.local_mode) close_port(state);
      end_call(state, 99);
    }
    file.read_at(0, state.users_header);
    file.read_at(header_size, state.users_record);
    BankBytes bytes{};
    uint64_t at = header_size + record_size + variable_block_length(state);
    if (!file.read_at(at, bytes))
      missing = true;
    else
      state.bank = load_bank_record(bytes);
  }
  if (missing) {
    say(state, "@X0FNotify Sysop That TPA is not installed");
    new_line(state);
    new_line(state);
    return_to_host(state);
  }
  state.today = date_text_of(state.clock.local_now());
  prepare_bank_record(state.bank, state.today);
}

void write_bank_record(DoorState& state) {
  OpenFile file = update_users_sys(state);
  if (!file.ok()) return;
  BankBytes bytes = store_bank_record(state.bank);
  file.write_at(header_size + record_size + variable_block_length(state), bytes);
}

void write_pcboard_sys(DoorState& state) {
  std::string pcboard = pcboard_sys_path(state);
  OpenFile file = open_dos_file(pcboard, O_RDWR);
  if (!file.ok()) {
    new_line(state);
    sayf(state, "Couldn't Open [%s] File", pcboard.c_str());
    new_line(state);
    return;
  }
  file.write_at(0, state.pcboard_sys);
}

void rewrite_pcboard_sys(DoorState& state) {
  // Created or truncated in place, as the host's own tools do: a directory
  // the door may not create files in must not stop a sysop key.
  OpenFile file = open_dos_file(pcboard_sys_path(state), O_WRONLY | O_CREAT | O_TRUNC);
  if (file.ok() && file.write_at(0, state.pcboard_sys)) return;
  local_notice(state, "Sysop --> PCBoard.SYS file missing!!\n\n");
  if (!state.local_mode) close_port(state);
  end_call(state, 0);
}

void rewrite_users_sys(DoorState& state) {
  put_user_fields(state);
  state.users_header[users_offsets::written_flag] = 1;
  update_users_sys(state);
}

int16_t daily_allowance(const DoorState& state) {
  return le::get_i16(state.pcboard_sys, pcboard_offsets::daily_allowance);
}
int16_t host_minute_adjust(const DoorState& state) {
  return le::get_i16(state.pcboard_sys, pcboard_offsets::minute_adjust);
}
void set_host_minute_adjust(DoorState& state, int16_t minutes) {
  le::put_i16(state.pcboard_sys, pcboard_offsets::minute_adjust, minutes);
}
bool event_active(const DoorState& state) {
  return state.pcboard_sys[pcboard_offsets::event_active] == '-';
}
bool event_slides(const DoorState& state) {
  return state.pcboard_sys[pcboard_offsets::event_slides] == '-';
}
int32_t bytes_downloaded_today(const DoorState& state) {
  return le::get_i32(state.users_record, users_offsets::bytes_today);
}
void set_bytes_downloaded_today(DoorState& state, int32_t bytes) {
  le::put_i32(state.users_record, users_offsets::bytes_today, bytes);
}
int32_t total_bytes_downloaded(const DoorState& state) {
  return le::get_i32(state.users_record, users_offsets::total_downloaded);
}

}  // namespace valtren
