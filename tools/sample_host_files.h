// The sample board's host files, each returning the file's bytes or filling
// its record: PCBOARD.SYS, USERS.SYS, the USERS file, USERS.INF, the PCBNDX
// name indexes and PCBOARD.DAT, all through the host's field tables. The
// comment block at the top of valtren-sample.cpp lists every choice made
// where the door and the manager have to agree with this board.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "records/bank_record.h"
#include "records/host_file_builders.h"
#include "records/users_file.h"
#include "sample_bytes.h"
#include "sample_people.h"

namespace valtren::sample {

// ---- PCBOARD.SYS -----------------------------------------------------------

struct CallSettings {
  bool remote = false;
  int node = 1;
  std::string event_time = "04:00";
  bool event_active = false;
  int16_t minutes_left = 60;
  int16_t download_allowance_k = 2048;
};

inline Bytes make_pcboard_sys(const SampleUser& caller, uint32_t record_number,
                              const CallSettings& call) {
  PcboardSysValues v;
  v.error_corrected = call.remote;
  v.connect_speed = call.remote ? "28800" : "Local";
  v.user_record = static_cast<uint16_t>(record_number);
  v.first_name = caller.name.substr(0, caller.name.find(' '));
  v.password = caller.password;
  v.time_allowed = call.minutes_left;
  v.daily_allowance = call.download_allowance_k;
  v.full_name = caller.name;
  v.minutes_left = call.minutes_left;
  v.node_number = static_cast<uint8_t>(call.node);
  v.event_time = call.event_time;
  v.event_active = call.event_active;
  v.port_digit = call.remote ? '1' : '0';  // COM1, or none
  const pcboard_sys::Image image = make_pcboard_sys(v);
  return Bytes(image.begin(), image.end());
}

// ---- USERS.SYS -------------------------------------------------------------

// The variable block is the conference data the host puts there: one 4-byte
// last-message-read pointer per conference, then five bit-map fields
// (registered, expired, selected, conference sysop, mail waiting) of two
// bytes each for the board's ten conferences.
inline constexpr uint16_t conference_count = 10;
inline constexpr uint16_t bit_field_count = 5;
inline constexpr uint16_t bit_field_size = 2;
inline constexpr std::size_t users_sys_variable_size =
    4u * conference_count + bit_field_count * bit_field_size;

// USERS.INF application directory: another add-on's record first, then the
// bank's, behind the base part of each user record. The records keep both
// even when the directory lists the bank's alone.
inline constexpr uint16_t inf_app_count = 2;
inline constexpr std::size_t oneliner_offset = users_inf_base::size;
inline constexpr std::size_t oneliner_size = 40;
inline constexpr std::size_t bank_app_offset = oneliner_offset + oneliner_size;
inline constexpr std::size_t inf_record_size = bank_app_offset + BankRecord::size;

// How a sample's files may differ from what a working board holds, to try
// the programs' answers to them.
struct Variants {
  bool no_conference_data = false;  // USERS.SYS: 0 entries and 0 blocks, no variable block
  bool no_bank_record = false;      // USERS.SYS ends after the variable block
  bool bank_entry_only = false;     // USERS.INF lists the bank's application alone
};

inline uint16_t inf_listed_apps(const Variants& v) { return v.bank_entry_only ? 1 : inf_app_count; }
inline std::size_t inf_records_start(const Variants& v) { return tpa_entry_offset(inf_listed_apps(v)); }

// The other add-on's record: a one-liner, whether it is set, and its day.
namespace oneliner {
inline constexpr ZeroText text{oneliner_offset, 36};
inline constexpr U16Field set{oneliner_offset + 36};
inline constexpr U16Field day{oneliner_offset + 38};
static_assert(day.offset + day.width == bank_app_offset);
}  // namespace oneliner

inline Bytes make_users_sys(const SampleUser& u, uint32_t record_number, const Variants& variants) {
  UsersSysHeaderValues h;
  h.user_record = record_number;
  h.entry_count = variants.no_conference_data ? 0 : conference_count;
  h.block_count = variants.no_conference_data ? 0 : bit_field_count;
  h.block_size = bit_field_size;
  h.app_offset = bank_app_offset;

  UserRecordValues r;
  r.name = u.name;
  r.city = u.city;
  r.password = u.password;
  r.business_phone = u.business_phone;
  r.home_phone = u.home_phone;
  r.last_date_on = day_number(u.last_on);
  r.last_time_on = u.last_time;
  r.protocol = 'Z';                               // Zmodem; expert mode off
  r.last_dir_scan = day_number(u.last_on);
  r.security_level = u.security_level;
  r.times_on = u.times_on;
  r.page_length = 23;
  r.files_uploaded = u.files_uploaded;
  r.files_downloaded = u.files_downloaded;
  r.bytes_downloaded_today = u.bytes_downloaded_today;
  r.user_comment = u.user_comment;
  r.sysop_comment = u.sysop_comment;
  r.registration_expires = day_number(u.registration_expires);
  r.expired_level = u.expired_level;
  r.total_bytes_downloaded = u.total_bytes_downloaded;
  r.total_bytes_uploaded = u.total_bytes_uploaded;
  r.users_inf_record = record_number;
  r.messages_read = u.messages_read;
  r.messages_left = u.messages_left;

  // Conference data: last message read in the first three conferences, then
  // the bit maps (registered in 0-2, selected in 0-1).
  Bytes variable(users_sys_variable_size, 0);
  for (uint32_t c = 0; c < conference_count; ++c)
    store(variable, U32Field{4 * c}, c == 0 ? 15230 : c < 3 ? 410 * c : 0);
  const std::size_t bits = 4u * conference_count;
  const uint8_t maps[bit_field_count][bit_field_size] = {
      {0x07, 0x00}, {0x00, 0x00}, {0x03, 0x00}, {0x00, 0x00}, {0x00, 0x00}};
  std::memcpy(&variable[bits], maps, sizeof maps);
  if (variants.no_conference_data) variable.clear();

  return make_users_sys(make_users_sys_header(h), make_user_record(r), variable,
                        variants.no_bank_record ? std::nullopt : std::optional(u.bank));
}

// ---- USERS (host user file) ------------------------------------------------

inline void put_users_record(std::span<uint8_t> r, const SampleUser& u, uint32_t record_number) {
  using namespace users_file;
  std::fill(r.begin(), r.end(), uint8_t{' '});
  store(r, name, u.name);
  store(r, city, u.city);
  store(r, password, u.password);
  store(r, business_phone, u.business_phone);
  store(r, home_phone, u.home_phone);
  store(r, last_date_on, yymmdd(u.last_on));
  store(r, last_time_on, u.last_time);
  store(r, expert_mode, "N");
  store(r, protocol, "Z");
  store(r, flags, 0);
  store(r, last_dir_scan, yymmdd(u.last_on));
  store(r, security_level, u.security_level);
  store(r, times_on, u.times_on);
  store(r, page_length, 23);
  store(r, files_uploaded, u.files_uploaded);
  store(r, files_downloaded, u.files_downloaded);
  store_mbf_double(r, bytes_downloaded_today, u.bytes_downloaded_today);
  store(r, user_comment, u.user_comment);
  store(r, sysop_comment, u.sysop_comment);
  store(r, minutes_on_today, 0);
  store(r, registration_expires, yymmdd(u.registration_expires));
  store(r, expired_level, u.expired_level);
  store(r, last_conference, 0);
  const uint8_t registered[5] = {0x07, 0, 0, 0, 0};
  const uint8_t selected[5] = {0x03, 0, 0, 0, 0};
  store(r, conferences_registered, registered);
  store(r, conferences_expired, {});
  store(r, conferences_selected, selected);
  store_mbf_double(r, total_bytes_downloaded, u.total_bytes_downloaded);
  store_mbf_double(r, total_bytes_uploaded, u.total_bytes_uploaded);
  store(r, delete_flag, "N");
  for (std::size_t c = 0; c < last_message_read.width / last_message_read_entry; ++c)
    store_mbf_single(r, last_message_read.offset + c * last_message_read_entry,
                     c == 0 ? 15230.0f : 0.0f);
  store(r, users_inf_record, record_number);
  store(r, more_flags, 0);
  store(r, reserved, {});
  store(r, last_conference_word, 0);
}

// ---- USERS.INF -------------------------------------------------------------

inline void put_inf_header(std::span<uint8_t> s, const Variants& variants) {
  using namespace users_inf_header;
  store(s, version, 145);
  store(s, extra_conferences, 0);
  store(s, base_size, uint16_t{users_inf_base::size});
  store(s, conference_record_size, 0);
  store(s, app_count, inf_listed_apps(variants));
  store(s, record_size, uint32_t{inf_record_size});
  const TpaEntryValues apps[inf_app_count] = {
      {"PCB-ONELINER", oneliner_offset, 100, oneliner_size, 0, "ONELINER"},
      {"PCB-VALTREN", bank_app_offset, 100, BankRecord::size, 0, "BANK"}};
  const std::size_t first = variants.bank_entry_only ? inf_app_count - 1 : 0;
  for (std::size_t i = first; i < inf_app_count; ++i) {
    const auto entry = make_tpa_entry(apps[i]);
    std::copy(entry.begin(), entry.end(),
              s.begin() + static_cast<std::ptrdiff_t>(tpa_entry_offset(i - first)));
  }
}

inline void put_inf_record(std::span<uint8_t> r, const SampleUser& u) {
  std::fill(r.begin(), r.end(), uint8_t{0});
  store(r, users_inf_base::user_name, u.name);
  store(r, users_inf_base::messages_read, u.messages_read);
  store(r, users_inf_base::messages_left, u.messages_left);
  store_c_string(r, oneliner::text, u.one_liner);
  store(r, oneliner::set, u.one_liner.empty() ? 0 : 1);
  store(r, oneliner::day, u.one_liner.empty() ? 0 : day_number(u.last_on));
  const BankBytes bank = store_bank_record(u.bank);
  std::copy(bank.begin(), bank.end(), r.begin() + static_cast<std::ptrdiff_t>(bank_app_offset));
}

// ---- PCBNDX.A .. PCBNDX.Z --------------------------------------------------

// Record numbers are unsigned 16-bit: users beyond this one cannot be named
// in an index at all, so they are left out rather than given a number that
// points at somebody else.
inline constexpr uint32_t highest_indexed_record = 65535;

// The file letter a name is filed under: up to "A" counts as A, from "Z" on
// as Z.
inline char index_letter(std::string_view name) {
  unsigned char c = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  if (c <= 'A') return 'A';
  if (c >= 'Z') return 'Z';
  return static_cast<char>(c);
}

struct IndexFiles {
  std::array<Bytes, 26> files;  // A .. Z
  uint32_t left_out = 0;        // users past record 65535
};

// `names[k]` is the name of record k + 1. Entries in each file ascend by the
// blank-padded name bytes compared as unsigned values (memcmp order).
inline IndexFiles make_index_files(const std::vector<std::string>& names) {
  using Entry = std::array<uint8_t, pcbndx::size>;
  std::array<std::vector<Entry>, 26> lists;
  IndexFiles out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    uint32_t record = static_cast<uint32_t>(k + 1);
    if (record > highest_indexed_record) {
      ++out.left_out;
      continue;
    }
    lists[static_cast<std::size_t>(index_letter(names[k]) - 'A')].push_back(
        make_index_entry(static_cast<uint16_t>(record), names[k]));
  }
  for (std::size_t l = 0; l < 26; ++l) {
    auto& list = lists[l];
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
      return field_chars(a, pcbndx::index_name.place()) < field_chars(b, pcbndx::index_name.place());
    });
    Bytes& file = out.files[l];
    for (const Entry& e : list) file.insert(file.end(), e.begin(), e.end());
  }
  return out;
}

// ---- PCBOARD.DAT -----------------------------------------------------------

inline constexpr int pcboard_dat_lines = 180;

// Lines the bank reads are 28 (index directory, joined to "PCBNDX." as
// written, so it ends in its separator), 29 (USERS) and 180 (USERS.INF);
// the first few are the host's usual opening lines, the rest stay empty.
inline std::string make_pcboard_dat(const std::string& host_dir) {
  std::vector<std::string> lines(pcboard_dat_lines + 1);
  lines[1] = "*** PCBoard Version 14.5 data file ***";
  lines[2] = "SYSOP";   // sysop display name
  lines[3] = "";        // sysop password: none in a sample
  lines[4] = "0";       // use real name
  lines[5] = "-1";      // use graphics
  lines[6] = "100";
  lines[7] = "100";
  lines[8] = "110";     // sysop level
  lines[9] = "100";
  lines[28] = host_dir;
  lines[29] = host_dir + "USERS";
  lines[180] = host_dir + "USERS.INF";
  std::string text;
  for (int i = 1; i <= pcboard_dat_lines; ++i) text += lines[i] + "\r\n";
  return text;
}

}  // namespace valtren::sample
