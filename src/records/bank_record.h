// One user's 55-byte account, the same bytes in USERS.INF and USERS.SYS.
//
//   offset size field
//        0    9 date_time_stored    date text
//        9    9 date_bytes_stored   date text
//       18    9 date_time_used      date text
//       27    9 date_bytes_used     date text
//       36    2 time_balance        i16 minutes
//       38    4 bytes_balance       i32 bytes
//       42    2 time_stored_today   i16
//       44    4 bytes_stored_today  i32
//       48    2 time_used_today     i16
//       50    4 bytes_used_today    i32
//       54    1 no_access           u8, non-zero bars the user
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/date_text.h"
#include "records/record_field.h"

namespace valtren {

struct BankRecord {
  static constexpr std::size_t size = 55;

  DateText date_time_stored{};
  DateText date_bytes_stored{};
  DateText date_time_used{};
  DateText date_bytes_used{};
  int16_t time_balance = 0;
  int32_t bytes_balance = 0;
  int16_t time_stored_today = 0;
  int32_t bytes_stored_today = 0;
  int16_t time_used_today = 0;
  int32_t bytes_used_today = 0;
  uint8_t no_access = 0;
};

// The record's fields as in the table above.
namespace bank_fields {
inline constexpr DateField date_time_stored{0};
inline constexpr DateField date_bytes_stored{9};
inline constexpr DateField date_time_used{18};
inline constexpr DateField date_bytes_used{27};
inline constexpr I16Field time_balance{36};
inline constexpr I32Field bytes_balance{38};
inline constexpr I16Field time_stored_today{42};
inline constexpr I32Field bytes_stored_today{44};
inline constexpr I16Field time_used_today{48};
inline constexpr I32Field bytes_used_today{50};
inline constexpr U8Field no_access{54};
inline constexpr std::array layout = {
    date_time_stored.place(),  date_bytes_stored.place(),  date_time_used.place(),
    date_bytes_used.place(),   time_balance.place(),       bytes_balance.place(),
    time_stored_today.place(), bytes_stored_today.place(), time_used_today.place(),
    bytes_used_today.place(),  no_access.place()};
static_assert(fields_tile(layout, BankRecord::size));
}  // namespace bank_fields

using BankBytes = std::array<uint8_t, BankRecord::size>;

BankRecord load_bank_record(std::span<const uint8_t, BankRecord::size> bytes);
BankBytes store_bank_record(const BankRecord& record);

// What the door does to the record it reads: empty dates become "01-01-80",
// negative withdrawn-today counts become 0, and each kind's daily counters
// restart when that kind was last stored on another day than `today`.
void prepare_bank_record(BankRecord& record, const DateText& today);

}  // namespace valtren
