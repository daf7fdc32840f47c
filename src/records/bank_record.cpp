#include "records/bank_record.h"

#include <cstring>

#include "records/little_endian.h"

namespace valtren {

BankRecord load_bank_record(std::span<const uint8_t, BankRecord::size> b) {
  using namespace bank_offsets;
  BankRecord r;
  std::memcpy(r.date_time_stored.data(), b.data() + date_time_stored, 9);
  std::memcpy(r.date_bytes_stored.data(), b.data() + date_bytes_stored, 9);
  std::memcpy(r.date_time_used.data(), b.data() + date_time_used, 9);
  std::memcpy(r.date_bytes_used.data(), b.data() + date_bytes_used, 9);
  r.time_balance = le::get_i16(b, time_balance);
  r.bytes_balance = le::get_i32(b, bytes_balance);
  r.time_stored_today = le::get_i16(b, time_stored_today);
  r.bytes_stored_today = le::get_i32(b, bytes_stored_today);
  r.time_used_today = le::get_i16(b, time_used_today);
  r.bytes_used_today = le::get_i32(b, bytes_used_today);
  r.no_access = le::get_u8(b, no_access);
  return r;
}

BankBytes store_bank_record(const BankRecord& r) {
  using namespace bank_offsets;
  BankBytes b{};
  std::memcpy(b.data() + date_time_stored, r.date_time_stored.data(), 9);
  std::memcpy(b.data() + date_bytes_stored, r.date_bytes_stored.data(), 9);
  std::memcpy(b.data() + date_time_used, r.date_time_used.data(), 9);
  std::memcpy(b.data() + date_bytes_used, r.date_bytes_used.data(), 9);
  le::put_i16(b, time_balance, r.time_balance);
  le::put_i32(b, bytes_balance, r.bytes_balance);
  le::put_i16(b, time_stored_today, r.time_stored_today);
  le::put_i32(b, bytes_stored_today, r.bytes_stored_today);
  le::put_i16(b, time_used_today, r.time_used_today);
  le::put_i32(b, bytes_used_today, r.bytes_used_today);
  le::put_u8(b, no_access, r.no_access);
  return b;
}

void prepare_bank_record(BankRecord& r, const DateText& today) {
  for (DateText* d : {&r.date_time_stored, &r.date_bytes_stored, &r.date_time_used,
                      &r.date_bytes_used})
    if ((*d)[0] == 0) *d = empty_date_text;
  if (r.bytes_used_today < 0) r.bytes_used_today = 0;
  if (r.time_used_today < 0) r.time_used_today = 0;
  if (!same_date_text(today, r.date_time_stored)) {
    r.time_used_today = 0;
    r.time_stored_today = 0;
  }
  if (!same_date_text(today, r.date_bytes_stored)) {
    r.bytes_used_today = 0;
    r.bytes_stored_today = 0;
  }
}

}  // namespace valtren
