// The 55-byte bank record: fields at their offsets (32-bit ones at even,
// unaligned offsets), and what the door's preparation does to a read record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "records/bank_record.h"

namespace valtren {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies at most 8 characters into a zero-filled DateText, so index 8 always stays 0 as the
// terminator; a shorter text such as "xx" leaves every byte after it zero as well.
DateText date(const char* text) {
  DateText d{};
  std::copy_n(text, std::min<std::size_t>(std::strlen(text), 8), d.begin());
  return d;
}

// One field's expected bytes and where they start in an otherwise all-zero 55-byte record; set
// writes only that field into a default BankRecord.
struct FieldCase {
  const char* name;
  std::size_t offset;
  Bytes bytes;
  std::function<void(BankRecord&)> set;
};

// The 32-bit balances and counters sit at 38, 44 and 50, two bytes past a four-byte boundary, so a
// store or load that assumes alignment shows here. The "date time used" case also pins what
// empty_date_text holds: "01-01-80" with its zero.
TEST(BankRecord, EachFieldLiesAtItsOffsetAndReadsBack) {
  const std::vector<FieldCase> cases = {
      {"date time stored", 0, {'0', '3', '-', '1', '5', '-', '9', '3', 0},
       [](auto& r) { r.date_time_stored = date("03-15-93"); }},
      {"date bytes stored", 9, {'1', '2', '-', '3', '1', '-', '9', '9', 0},
       [](auto& r) { r.date_bytes_stored = date("12-31-99"); }},
      {"date time used", 18, {'0', '1', '-', '0', '1', '-', '8', '0', 0},
       [](auto& r) { r.date_time_used = empty_date_text; }},
      {"date bytes used, text without terminator", 27, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'},
       [](auto& r) { r.date_bytes_used = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}; }},
      {"time balance, negative", 36, {0xF6, 0xFF}, [](auto& r) { r.time_balance = -10; }},
      {"bytes balance at 38", 38, {0x78, 0x56, 0x34, 0x12},
       [](auto& r) { r.bytes_balance = 0x12345678; }},
      {"time stored today", 42, {0xFF, 0x7F}, [](auto& r) { r.time_stored_today = INT16_MAX; }},
      {"bytes stored today at 44, negative", 44, {0x00, 0x00, 0x00, 0x80},
       [](auto& r) { r.bytes_stored_today = INT32_MIN; }},
      {"time used today", 48, {0x00, 0x80}, [](auto& r) { r.time_used_today = INT16_MIN; }},
      {"bytes used today at 50", 50, {0xFF, 0xFF, 0xFF, 0xFF},
       [](auto& r) { r.bytes_used_today = -1; }},
      {"no access", 54, {2}, [](auto& r) { r.no_access = 2; }},
  };
  // The ninth date case has no terminator: the nine date bytes are stored as given, not cut or
  // zeroed.
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    BankRecord r;
    c.set(r);
    // store_bank_record is expected to leave every byte outside the one field at zero, because a
    // default BankRecord is all zero.
    BankBytes stored = store_bank_record(r);
    Bytes expected(BankRecord::size, 0);
    // Builds the whole expected record: 55 zero bytes with the case's bytes laid in from its
    // offset, e.g. 78 56 34 12 at 38..41 for 0x12345678.
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.offset);
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), expected);
    // Load then store must give back the same bytes, so loading does no correction of its own;
    // that is left to prepare_bank_record.
    EXPECT_EQ(store_bank_record(load_bank_record(stored)), stored);
  }
}

// The bytes are arbitrary, not a valid record: dates without terminators and odd counters must all
// survive a load and store.
TEST(BankRecord, AnyFiftyFiveBytesReadBackUnchanged) {
  BankBytes bytes;
  // The product is cut to a byte by the cast: i = 1 gives 0xA5 ^ 37 = 0xA5 ^ 0x25 = 0x80.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0xA5 ^ (i * 37));
  EXPECT_EQ(store_bank_record(load_bank_record(bytes)), bytes);
}

// A record as the door finds it and as the preparation must leave it.
struct PrepareCase {
  // Names the rule this case checks; SCOPED_TRACE prints it when the case fails.
  const char* reason;
  BankRecord in;
  BankRecord out;
  // The date prepare_bank_record compares against; only the last case sets it.
  const char* today = "03-15-93";
};

// Counters and balances stay zero and both withdrawal dates are "03-01-93", so a case's dates
// differ only in the two stored dates it passes.
BankRecord dated(const char* time_stored, const char* bytes_stored) {
  BankRecord r;
  r.date_time_stored = date(time_stored);
  r.date_bytes_stored = date(bytes_stored);
  r.date_time_used = date("03-01-93");
  r.date_bytes_used = date("03-01-93");
  return r;
}

// Takes the record by value, so the base (same_day, say) is never changed by one case's edit.
template <typename F>
BankRecord with(BankRecord r, F change) {
  change(r);
  return r;
}

// Each case gives the record as read and the record expected after prepare_bank_record with that
// case's today.
TEST(BankRecord, PreparationOnReading) {
  // Both stored dates equal the default today, so no counter is restarted.
  const BankRecord same_day = dated("03-15-93", "03-15-93");
  const std::vector<PrepareCase> cases = {
      {"all zero: four empty dates, counters stay 0", BankRecord{},
       with(BankRecord{}, [](auto& r) {
         // Each all-zero date becomes empty_date_text; the counters are zero already, so nothing
         // else changes.
         r.date_time_stored = r.date_bytes_stored = r.date_time_used = r.date_bytes_used =
             empty_date_text;
       })},
      {"minutes stored today: today's counters kept",
       with(same_day, [](auto& r) { r.time_used_today = 20, r.time_stored_today = 5; }),
       with(same_day, [](auto& r) { r.time_used_today = 20, r.time_stored_today = 5; })},
      {"minutes stored yesterday: counters restart whatever the withdrawal date",
       with(dated("03-14-93", "03-15-93"),
            [](auto& r) { r.date_time_used = date("03-15-93"), r.time_used_today = 20, r.time_stored_today = 5; }),
       with(dated("03-14-93", "03-15-93"), [](auto& r) { r.date_time_used = date("03-15-93"); })},
      {"bytes stored yesterday: byte counters restart, minute counters kept",
       with(dated("03-15-93", "03-14-93"), [](auto& r) {
         // Only the bytes-stored date is yesterday, so bytes_used_today and bytes_stored_today go
         // to 0 while time_used_today = 3 stays. The expected record keeps "03-14-93": the
         // counters restart but the dates are not rewritten.
         r.bytes_used_today = 9000, r.bytes_stored_today = 100, r.time_used_today = 3;
       }),
       with(dated("03-15-93", "03-14-93"), [](auto& r) { r.time_used_today = 3; })},
      {"negative withdrawn today becomes 0, stored today stays negative",
       with(same_day, [](auto& r) {
         // Counters withdrawn today below zero are raised to 0 (-5 and -1 become 0); counters
         // stored today are kept even when negative (-7 and -9).
         r.time_used_today = -5, r.bytes_used_today = -1;
         r.time_stored_today = -7, r.bytes_stored_today = -9;
       }),
       with(same_day, [](auto& r) { r.time_stored_today = -7, r.bytes_stored_today = -9; })},
      {"balances and the lock-out flag are left alone",
       with(same_day, [](auto& r) { r.time_balance = -3, r.bytes_balance = -4, r.no_access = 2; }),
       with(same_day, [](auto& r) { r.time_balance = -3, r.bytes_balance = -4, r.no_access = 2; })},
      {"only empty dates are filled; an odd date text stays",
       with(BankRecord{}, [](auto& r) { r.date_time_used = date("xx"); }),
       with(BankRecord{}, [](auto& r) {
         // Only all-zero dates count as empty: "xx" stays as it is while the other three are
         // filled.
         r.date_time_stored = r.date_bytes_stored = r.date_bytes_used = empty_date_text;
         r.date_time_used = date("xx");
       })},
      {"empty date on 01-01-80 is today, so the counters survive",
       with(BankRecord{}, [](auto& r) { r.time_used_today = 4, r.bytes_used_today = 8; }),
       with(BankRecord{}, [](auto& r) {
         // With today at "01-01-80", the filled dates match today, so the used counters 4 and 8
         // are kept. The case passes only if the empty dates are filled before they are compared
         // with today.
         r.date_time_stored = r.date_bytes_stored = r.date_time_used = r.date_bytes_used =
             empty_date_text;
         r.time_used_today = 4, r.bytes_used_today = 8;
       }),
       "01-01-80"},
  };
  // Each case works on a copy, so the table stays unchanged for the next case.
  for (const PrepareCase& c : cases) {
    SCOPED_TRACE(c.reason);
    BankRecord r = c.in;
    prepare_bank_record(r, date(c.today));
    // Comparing the stored 55 bytes checks every field at once, date bytes after the terminator
    // included.
    EXPECT_EQ(store_bank_record(r), store_bank_record(c.out));
  }
}

}  // namespace
}  // namespace valtren
