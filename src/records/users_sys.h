// USERS.SYS, the host's record of the caller: a 40-byte header, the 218-byte
// fixed user record, a variable block the header sizes, then the door's
// 55-byte bank record. Numbers little-endian; texts zero-terminated within
// their width.
//
// Header
//   offset size field              kind
//        0    2 version            u16, the host's (145 for 14.5)
//        2    4 user_record        u32, the caller's record in the USERS file
//        6    2 fixed_record_size  u16 (218)
//        8    2 entry_count        u16, 4-byte entries of the variable block
//       10    2 block_count        u16, further blocks of the variable block
//       12    2 block_size         u16, bytes in each of those blocks
//       14   15 app_name           text, the application the host runs
//       29    2 app_version        u16
//       31    2 app_record_size    u16
//       33    2 app_conference_size u16
//       35    4 app_offset         u32, where USERS.INF keeps its record
//       39    1 written_flag       u8, set to 1 by a program that writes the file
//
// Fixed user record
//   offset size field                  kind
//        0   26 name                   text
//       26   25 city                   text
//       51   13 password               text
//       64   14 business_phone         text
//       78   14 home_phone             text
//       92    2 last_date_on           u16 day number
//       94    6 last_time_on           text "HH:MM"
//      100    1 expert_mode            u8
//      101    1 protocol               u8
//      102    1 packed_flags           u8
//      103    2 last_dir_scan          u16 day number
//      105    2 security_level         i16
//      107    2 times_on               u16
//      109    1 page_length            u8
//      110    2 files_uploaded         u16
//      112    2 files_downloaded       u16
//      114    4 bytes_downloaded_today i32; the bank changes it
//      118   31 user_comment           text
//      149   31 sysop_comment          text
//      180    2 minutes_on_today       i16
//      182    2 registration_expires   u16 day number
//      184    2 expired_level          i16, security level after expiry
//      186    2 last_conference        u16
//      188    4 total_bytes_downloaded i32
//      192    4 total_bytes_uploaded   i32
//      196    1 delete_flag            u8
//      197    4 users_inf_record       u32, the caller's record in USERS.INF
//      201    9 reserved               the host's
//      210    4 messages_read          i32
//      214    4 messages_left          i32
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/record_field.h"

namespace valtren {

namespace users_sys_header {
inline constexpr std::size_t size = 40;
using Image = std::array<uint8_t, size>;

inline constexpr U16Field version{0};
inline constexpr U32Field user_record{2};
inline constexpr U16Field fixed_record_size{6};
inline constexpr U16Field entry_count{8};
inline constexpr U16Field block_count{10};
inline constexpr U16Field block_size{12};
inline constexpr ZeroText app_name{14, 15};
inline constexpr U16Field app_version{29};
inline constexpr U16Field app_record_size{31};
inline constexpr U16Field app_conference_size{33};
inline constexpr U32Field app_offset{35};
inline constexpr U8Field written_flag{39};

inline constexpr std::array layout = {
    version.place(),     user_record.place(),     fixed_record_size.place(),
    entry_count.place(), block_count.place(),     block_size.place(),
    app_name.place(),    app_version.place(),     app_record_size.place(),
    app_conference_size.place(), app_offset.place(), written_flag.place()};
static_assert(fields_tile(layout, size));
}  // namespace users_sys_header

namespace users_sys_record {
inline constexpr std::size_t size = 218;
using Image = std::array<uint8_t, size>;

inline constexpr ZeroText name{0, 26};
inline constexpr ZeroText city{26, 25};
inline constexpr ZeroText password{51, 13};
inline constexpr ZeroText business_phone{64, 14};
inline constexpr ZeroText home_phone{78, 14};
inline constexpr U16Field last_date_on{92};
inline constexpr ZeroText last_time_on{94, 6};
inline constexpr U8Field expert_mode{100};
inline constexpr U8Field protocol{101};
inline constexpr U8Field packed_flags{102};
inline constexpr U16Field last_dir_scan{103};
inline constexpr I16Field security_level{105};
inline constexpr U16Field times_on{107};
inline constexpr U8Field page_length{109};
inline constexpr U16Field files_uploaded{110};
inline constexpr U16Field files_downloaded{112};
inline constexpr I32Field bytes_downloaded_today{114};
inline constexpr ZeroText user_comment{118, 31};
inline constexpr ZeroText sysop_comment{149, 31};
inline constexpr I16Field minutes_on_today{180};
inline constexpr U16Field registration_expires{182};
inline constexpr I16Field expired_level{184};
inline constexpr U16Field last_conference{186};
inline constexpr I32Field total_bytes_downloaded{188};
inline constexpr I32Field total_bytes_uploaded{192};
inline constexpr U8Field delete_flag{196};
inline constexpr U32Field users_inf_record{197};
inline constexpr RawBytes reserved{201, 9};
inline constexpr I32Field messages_read{210};
inline constexpr I32Field messages_left{214};

inline constexpr std::array layout = {
    name.place(),           city.place(),          password.place(),
    business_phone.place(), home_phone.place(),    last_date_on.place(),
    last_time_on.place(),   expert_mode.place(),   protocol.place(),
    packed_flags.place(),   last_dir_scan.place(), security_level.place(),
    times_on.place(),       page_length.place(),   files_uploaded.place(),
    files_downloaded.place(), bytes_downloaded_today.place(), user_comment.place(),
    sysop_comment.place(),  minutes_on_today.place(), registration_expires.place(),
    expired_level.place(),  last_conference.place(), total_bytes_downloaded.place(),
    total_bytes_uploaded.place(), delete_flag.place(), users_inf_record.place(),
    reserved.place(),       messages_read.place(), messages_left.place()};
static_assert(fields_tile(layout, size));
}  // namespace users_sys_record

// Length of the variable block the header describes: 4 x entries plus
// blocks x block size, each product taken modulo 65536 as the host's 16-bit
// arithmetic does, the two added as 32-bit numbers.
inline uint32_t users_sys_variable_block_length(std::span<const uint8_t> header) {
  const auto entries = uint16_t(4u * load(header, users_sys_header::entry_count));
  const auto blocks = uint16_t(uint32_t{load(header, users_sys_header::block_count)} *
                               load(header, users_sys_header::block_size));
  return uint32_t{entries} + blocks;
}

// Where the bank record starts in USERS.SYS.
inline uint64_t users_sys_bank_offset(std::span<const uint8_t> header) {
  return users_sys_header::size + users_sys_record::size +
         uint64_t{users_sys_variable_block_length(header)};
}

}  // namespace valtren
