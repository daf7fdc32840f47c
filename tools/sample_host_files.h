// Builders for the host's files of the sample board, each returning the
// file's bytes: PCBOARD.SYS, USERS.SYS, the USERS file, USERS.INF, the
// PCBNDX name indexes and PCBOARD.DAT. The offsets are the host's; the
// comment block at the top of valtren-sample.cpp lists every choice made
// where the door and the manager have to agree with this board.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "records/bank_record.h"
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

inline constexpr std::size_t pcboard_sys_size = 128;

inline Bytes make_pcboard_sys(const SampleUser& caller, uint32_t record_number,
                              const CallSettings& call) {
  Bytes b(pcboard_sys_size, ' ');  // the host pre-fills with blanks
  std::span<uint8_t> s(b);
  std::string first = caller.name.substr(0, caller.name.find(' '));
  put_text(s, 0, 2, "-1", ' ');                        // display on
  put_text(s, 2, 2, " 0", ' ');                        // printer off
  put_text(s, 4, 2, " 0", ' ');                        // page bell off
  put_text(s, 6, 2, "-1", ' ');                        // caller alarm on
  s[8] = ' ';                                          // sysop flag
  put_text(s, 9, 2, call.remote ? "-1" : " 0", ' ');   // error corrected
  s[11] = 'Y';                                         // graphics (ANSI)
  s[12] = 'A';                                         // node chat available
  put_text(s, 13, 5, "38400", ' ');                    // port opening rate
  put_text(s, 18, 5, call.remote ? "28800" : "Local", ' ');
  le::put_u16(s, 23, static_cast<uint16_t>(record_number));  // USERS record
  put_text(s, 25, 15, first, ' ');
  put_text(s, 40, 12, caller.password, ' ');
  le::put_i16(s, 52, 20 * 60 + 15);                    // logged on, minutes
  le::put_i16(s, 54, 0);                               // used earlier today
  put_text(s, 56, 5, "20:15", ' ');
  le::put_i16(s, 61, call.minutes_left);               // time allowed
  le::put_i16(s, 63, call.download_allowance_k);       // K bytes per day
  s[65] = 0;                                           // current conference
  const uint8_t main_only[5] = {0x01, 0, 0, 0, 0};
  std::memcpy(&s[66], main_only, 5);                   // conferences joined
  std::memcpy(&s[71], main_only, 5);                   // conferences scanned
  le::put_i16(s, 76, 0);                               // conference add time
  le::put_i16(s, 78, 0);                               // minute adjustment
  std::memset(&s[80], 0, 4);                           // no language extension
  put_text(s, 84, 25, caller.name, ' ');
  le::put_i16(s, 109, call.minutes_left);
  s[111] = static_cast<uint8_t>(call.node);
  put_text(s, 112, 5, call.event_time, ' ');
  put_text(s, 117, 2, call.event_active ? "-1" : " 0", ' ');
  put_text(s, 119, 2, " 0", ' ');                      // event does not slide
  put_mbf_single(s, 121, 0);                           // memorized message
  s[125] = call.remote ? '1' : '0';                    // COM1, or none
  return b;
}

// ---- USERS.SYS -------------------------------------------------------------

inline constexpr std::size_t users_sys_header_size = 40;
inline constexpr std::size_t users_sys_fixed_size = 218;
// The variable block is the conference data the host puts there: one 4-byte
// last-message-read pointer per conference, then five bit-map fields
// (registered, expired, selected, conference sysop, mail waiting) of two
// bytes each for the board's ten conferences.
inline constexpr uint16_t conference_count = 10;
inline constexpr uint16_t bit_field_count = 5;
inline constexpr uint16_t bit_field_size = 2;
inline constexpr std::size_t users_sys_variable_size =
    4u * conference_count + bit_field_count * bit_field_size;
inline constexpr std::size_t users_sys_bank_offset =
    users_sys_header_size + users_sys_fixed_size + users_sys_variable_size;
inline constexpr std::size_t users_sys_size = users_sys_bank_offset + BankRecord::size;
static_assert(users_sys_bank_offset == 308);

// USERS.INF application directory: another add-on's record first, then the
// bank's, behind the 33-byte base part of each user record.
inline constexpr std::size_t inf_header_size = 16;
inline constexpr std::size_t inf_app_entry_size = 34;
inline constexpr std::size_t inf_base_size = 33;
inline constexpr uint16_t inf_app_count = 2;
inline constexpr std::size_t oneliner_offset = inf_base_size;
inline constexpr std::size_t oneliner_size = 40;
inline constexpr std::size_t bank_app_offset = oneliner_offset + oneliner_size;
inline constexpr std::size_t inf_record_size = bank_app_offset + BankRecord::size;
inline constexpr std::size_t inf_records_start =
    inf_header_size + inf_app_entry_size * inf_app_count;
static_assert(bank_app_offset == 73 && inf_record_size == 128 && inf_records_start == 84);

inline Bytes make_users_sys(const SampleUser& u, uint32_t record_number) {
  Bytes b(users_sys_size, 0);
  std::span<uint8_t> s(b);
  // Header.
  le::put_u16(s, 0, 145);                           // host version
  put_u32(s, 2, record_number);                     // record in the USERS file
  le::put_u16(s, 6, users_sys_fixed_size);
  le::put_u16(s, 8, conference_count);
  le::put_u16(s, 10, bit_field_count);
  le::put_u16(s, 12, bit_field_size);
  put_ztext(s, 14, 15, "PCB-VALTREN");              // the application run
  le::put_u16(s, 29, 100);                          // its version
  le::put_u16(s, 31, BankRecord::size);             // its record size
  le::put_u16(s, 33, 0);                            // no conference records
  put_u32(s, 35, bank_app_offset);                  // where USERS.INF keeps it
  s[39] = 0;                                        // not updated yet

  // Fixed user record.
  std::size_t f = users_sys_header_size;
  put_ztext(s, f + 0, 26, u.name);
  put_ztext(s, f + 26, 25, u.city);
  put_ztext(s, f + 51, 13, u.password);
  put_ztext(s, f + 64, 14, u.business_phone);
  put_ztext(s, f + 78, 14, u.home_phone);
  le::put_u16(s, f + 92, day_number(u.last_on));
  put_ztext(s, f + 94, 6, u.last_time);
  s[f + 100] = 0;                                   // expert mode off
  s[f + 101] = 'Z';                                 // Zmodem
  s[f + 102] = 0;                                   // packed flags
  le::put_u16(s, f + 103, day_number(u.last_on));   // last directory scan
  le::put_i16(s, f + 105, u.security_level);
  le::put_u16(s, f + 107, u.times_on);
  s[f + 109] = 23;                                  // page length
  le::put_u16(s, f + 110, u.files_uploaded);
  le::put_u16(s, f + 112, u.files_downloaded);
  le::put_i32(s, f + 114, u.bytes_downloaded_today);
  put_ztext(s, f + 118, 31, u.user_comment);
  put_ztext(s, f + 149, 31, u.sysop_comment);
  le::put_i16(s, f + 180, 0);                       // minutes on today
  le::put_u16(s, f + 182, day_number(u.registration_expires));
  le::put_i16(s, f + 184, u.expired_level);
  le::put_u16(s, f + 186, 0);                       // last conference
  le::put_i32(s, f + 188, u.total_bytes_downloaded);
  le::put_i32(s, f + 192, u.total_bytes_uploaded);
  s[f + 196] = 0;                                   // not deleted
  put_u32(s, f + 197, record_number);               // record in USERS.INF
  le::put_i32(s, f + 210, u.messages_read);
  le::put_i32(s, f + 214, u.messages_left);

  // Conference data.
  std::size_t v = users_sys_header_size + users_sys_fixed_size;
  for (int c = 0; c < conference_count; ++c)
    put_u32(s, v + 4 * c, c == 0 ? 15230 : c < 3 ? 410 * c : 0);
  std::size_t bits = v + 4u * conference_count;
  const uint8_t fields[bit_field_count][bit_field_size] = {
      {0x07, 0x00}, {0x00, 0x00}, {0x03, 0x00}, {0x00, 0x00}, {0x00, 0x00}};
  std::memcpy(&s[bits], fields, sizeof fields);

  BankBytes bank = store_bank_record(u.bank);
  std::memcpy(&s[users_sys_bank_offset], bank.data(), bank.size());
  return b;
}

// ---- USERS (host user file) ------------------------------------------------

inline constexpr std::size_t users_record_size = 400;

inline void put_users_record(std::span<uint8_t> r, const SampleUser& u, uint32_t record_number) {
  std::memset(r.data(), ' ', users_record_size);
  put_text(r, 0, 25, u.name, ' ');
  put_text(r, 25, 24, u.city, ' ');
  put_text(r, 49, 12, u.password, ' ');
  put_text(r, 61, 13, u.business_phone, ' ');
  put_text(r, 74, 13, u.home_phone, ' ');
  put_text(r, 87, 6, yymmdd(u.last_on), ' ');
  put_text(r, 93, 5, u.last_time, ' ');
  r[98] = 'N';                                        // expert mode
  r[99] = 'Z';                                        // protocol
  r[100] = 0;                                         // flags
  put_text(r, 101, 6, yymmdd(u.last_on), ' ');        // last directory scan
  r[107] = u.security_level;
  le::put_u16(r, 108, u.times_on);
  r[110] = 23;                                        // page length
  le::put_u16(r, 111, u.files_uploaded);
  le::put_u16(r, 113, u.files_downloaded);
  put_mbf_double(r, 115, u.bytes_downloaded_today);
  put_text(r, 123, 30, u.user_comment, ' ');
  put_text(r, 153, 30, u.sysop_comment, ' ');
  le::put_u16(r, 183, 0);                             // minutes on today
  put_text(r, 185, 6, yymmdd(u.registration_expires), ' ');
  r[191] = u.expired_level;
  r[192] = 0;                                         // last conference
  const uint8_t registered[5] = {0x07, 0, 0, 0, 0};
  const uint8_t none[5] = {0, 0, 0, 0, 0};
  const uint8_t selected[5] = {0x03, 0, 0, 0, 0};
  std::memcpy(&r[193], registered, 5);
  std::memcpy(&r[198], none, 5);
  std::memcpy(&r[203], selected, 5);
  put_mbf_double(r, 208, u.total_bytes_downloaded);
  put_mbf_double(r, 216, u.total_bytes_uploaded);
  r[224] = 'N';                                       // not deleted
  for (int c = 0; c < 40; ++c)                        // last message read
    put_mbf_single(r, 225 + 4 * c, c == 0 ? 15230.0f : 0.0f);
  put_u32(r, 385, record_number);                     // record in USERS.INF
  r[389] = 0;
  std::memset(&r[390], 0, 8);
  le::put_u16(r, 398, 0);
}

// ---- USERS.INF -------------------------------------------------------------

inline void put_inf_header(std::span<uint8_t> s) {
  le::put_u16(s, 0, 145);                // host version
  le::put_u16(s, 2, 0);                  // conferences beyond the first 40
  le::put_u16(s, 4, inf_base_size);
  put_u32(s, 6, 0);                      // size of those conference records
  le::put_u16(s, 10, inf_app_count);
  put_u32(s, 12, inf_record_size);
  struct App {
    const char* name;
    uint16_t size;
    const char* keyword;
    uint32_t offset;
  };
  const App apps[inf_app_count] = {
      {"PCB-ONELINER", oneliner_size, "ONELINER", oneliner_offset},
      {"PCB-VALTREN", BankRecord::size, "BANK", bank_app_offset}};
  for (std::size_t i = 0; i < inf_app_count; ++i) {
    std::size_t e = inf_header_size + i * inf_app_entry_size;
    put_ztext(s, e + 0, 15, apps[i].name);
    le::put_u16(s, e + 15, 100);         // version
    le::put_u16(s, e + 17, apps[i].size);
    le::put_u16(s, e + 19, 0);           // per-conference record size
    put_ztext(s, e + 21, 9, apps[i].keyword);
    put_u32(s, e + 30, apps[i].offset);
  }
}

inline void put_inf_record(std::span<uint8_t> r, const SampleUser& u) {
  std::memset(r.data(), 0, inf_record_size);
  put_text(r, 0, 25, u.name, ' ');
  le::put_i32(r, 25, u.messages_read);
  le::put_i32(r, 29, u.messages_left);
  put_ztext(r, oneliner_offset, 36, u.one_liner);
  le::put_u16(r, oneliner_offset + 36, u.one_liner.empty() ? 0 : 1);
  le::put_u16(r, oneliner_offset + 38, u.one_liner.empty() ? 0 : day_number(u.last_on));
  BankBytes bank = store_bank_record(u.bank);
  std::memcpy(&r[bank_app_offset], bank.data(), bank.size());
}

// ---- PCBNDX.A .. PCBNDX.Z --------------------------------------------------

inline constexpr std::size_t index_entry_size = 27;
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
// 25 blank-padded bytes compared as unsigned values (memcmp order).
inline IndexFiles make_index_files(const std::vector<std::string>& names) {
  struct Entry {
    std::array<char, 25> name;
    uint16_t record;
  };
  std::array<std::vector<Entry>, 26> lists;
  IndexFiles out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    uint32_t record = static_cast<uint32_t>(k + 1);
    if (record > highest_indexed_record) {
      ++out.left_out;
      continue;
    }
    Entry e;
    e.name.fill(' ');
    std::memcpy(e.name.data(), names[k].data(), std::min<std::size_t>(25, names[k].size()));
    e.record = static_cast<uint16_t>(record);
    lists[index_letter(names[k]) - 'A'].push_back(e);
  }
  for (int l = 0; l < 26; ++l) {
    auto& list = lists[l];
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
      return std::memcmp(a.name.data(), b.name.data(), 25) < 0;
    });
    Bytes& file = out.files[l];
    file.resize(list.size() * index_entry_size);
    std::span<uint8_t> s(file);
    for (std::size_t i = 0; i < list.size(); ++i) {
      le::put_u16(s, i * index_entry_size, list[i].record);
      std::memcpy(&s[i * index_entry_size + 2], list[i].name.data(), 25);
    }
  }
  return out;
}

// ---- PCBOARD.DAT -----------------------------------------------------------

inline constexpr int pcboard_dat_lines = 180;

// Lines the bank reads are 28 (index directory, joined to "PCBNDX." as
// written, so it ends in "/"), 29 (USERS) and 180 (USERS.INF); the first
// few are the host's usual opening lines, the rest stay empty.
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
