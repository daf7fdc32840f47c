/*
 * Converts a 55-byte account image to a BankRecord and back, one field at a time through the
 * bank_fields offsets, and brings a loaded record up to date for `today`. Loading and storing
 * visit the same eleven fields in the same order, and prepare_bank_record works on the loaded
 * struct, not on the bytes.
 */
#include "records/bank_record.h"

namespace valtren {

BankRecord load_bank_record(std::span<const uint8_t, BankRecord::size> b) {
  using namespace bank_fields;
  BankRecord r;
  r.date_time_stored = load(b, date_time_stored);
  r.date_bytes_stored = load(b, date_bytes_stored);
  r.date_time_used = load(b, date_time_used);
  r.date_bytes_used = load(b, date_bytes_used);
  r.time_balance = load(b, time_balance);
  r.bytes_balance = load(b, bytes_balance);
  r.time_stored_today = load(b, time_stored_today);
  r.bytes_stored_today = load(b, bytes_stored_today);
  r.time_used_today = load(b, time_used_today);
  r.bytes_used_today = load(b, bytes_used_today);
  r.no_access = load(b, no_access);
  return r;
}

BankBytes store_bank_record(const BankRecord& r) {
  using namespace bank_fields;
  BankBytes b{};
  store(b, date_time_stored, r.date_time_stored);
  store(b, date_bytes_stored, r.date_bytes_stored);
  store(b, date_time_used, r.date_time_used);
  store(b, date_bytes_used, r.date_bytes_used);
  store(b, time_balance, r.time_balance);
  store(b, bytes_balance, r.bytes_balance);
  store(b, time_stored_today, r.time_stored_today);
  store(b, bytes_stored_today, r.bytes_stored_today);
  store(b, time_used_today, r.time_used_today);
  store(b, bytes_used_today, r.bytes_used_today);
  store(b, no_access, r.no_access);
  return b;
}

void prepare_bank_record(BankRecord& r, const DateText& today) {
  // Only the first byte is tested, so a date whose first byte is non-zero is kept as read. This
  // runs before the comparisons below, so an empty stored date is compared as 01-01-80.
  for (DateText* d : {&r.date_time_stored, &r.date_bytes_stored, &r.date_time_used,
                      &r.date_bytes_used})
    if ((*d)[0] == 0) *d = empty_date_text;
  // Only the used-today counts are clamped; a negative balance or stored-today count is left as
  // read.
  if (r.bytes_used_today < 0) r.bytes_used_today = 0;
  if (r.time_used_today < 0) r.time_used_today = 0;
  // Time and bytes restart separately, each on its own stored date. If time was last stored on
  // another day and bytes today, only the two time counters become 0.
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
