// USERS.INF, the host's extension of its user file: a 16-byte header, a
// directory of installed applications (TPA entries, 34 bytes each), then one
// record per user of `record_size` bytes holding a 33-byte base part and
// every application's data at that application's `app_offset`.
//
// Header
//   offset size field                    kind
//        0    2 version                  u16, the host's
//        2    2 extra_conferences        u16, conferences beyond the first 40
//        4    2 base_size                u16, the base part of each record (33)
//        6    4 conference_record_size   u32
//       10    2 app_count                u16, entries in the TPA directory
//       12    4 record_size              u32, one user's whole record
//
// TPA entry (at 16 + 34 x i)
//        0   15 app_name                 text, zero-terminated
//       15    2 app_version              u16
//       17    2 app_record_size          u16
//       19    2 app_conference_size      u16
//       21    9 keyword                  text, zero-terminated
//       30    4 app_offset               u32, the data's offset in each record
//
// Base part of user record k (at 16 + 34 x app_count + k x record_size)
//        0   25 user_name                text, blank-padded
//       25    4 messages_read            i32
//       29    4 messages_left            i32
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "records/record_field.h"

namespace valtren {

namespace users_inf_header {
inline constexpr std::size_t size = 16;
inline constexpr U16Field version{0};
inline constexpr U16Field extra_conferences{2};
inline constexpr U16Field base_size{4};
inline constexpr U32Field conference_record_size{6};
inline constexpr U16Field app_count{10};
inline constexpr U32Field record_size{12};

inline constexpr std::array layout = {version.place(),   extra_conferences.place(),
                                      base_size.place(), conference_record_size.place(),
                                      app_count.place(), record_size.place()};
static_assert(fields_tile(layout, size));
}  // namespace users_inf_header

namespace tpa_entry {
inline constexpr std::size_t size = 34;
inline constexpr ZeroText app_name{0, 15};
inline constexpr U16Field app_version{15};
inline constexpr U16Field app_record_size{17};
inline constexpr U16Field app_conference_size{19};
inline constexpr ZeroText keyword{21, 9};
inline constexpr U32Field app_offset{30};

inline constexpr std::array layout = {app_name.place(),        app_version.place(),
                                      app_record_size.place(), app_conference_size.place(),
                                      keyword.place(),         app_offset.place()};
static_assert(fields_tile(layout, size));
}  // namespace tpa_entry

namespace users_inf_base {
inline constexpr std::size_t size = 33;
inline constexpr BlankText user_name{0, 25};
inline constexpr I32Field messages_read{25};
inline constexpr I32Field messages_left{29};

inline constexpr std::array layout = {user_name.place(), messages_read.place(),
                                      messages_left.place()};
static_assert(fields_tile(layout, size));
}  // namespace users_inf_base

// Where the TPA directory's entry `i` and user record `k` start.
constexpr uint64_t tpa_entry_offset(uint64_t i) { return users_inf_header::size + i * tpa_entry::size; }
constexpr uint64_t users_inf_record_offset(uint64_t app_count, uint64_t record_size, uint64_t k) {
  return tpa_entry_offset(app_count) + k * record_size;
}

}  // namespace valtren
