// What the sample needs beyond the field tables: the BASIC real numbers of
// the USERS file, the host's day numbers and its "YYMMDD" dates.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_field.h"

namespace valtren::sample {

using Bytes = std::vector<uint8_t>;

// Microsoft Binary Format reals (the "bsreal"/"bdreal" of the USERS file):
// exponent byte last with bias 129, sign in the top bit of the byte before,
// mantissa without its leading 1. `field` is 8 bytes wide.
inline void store_mbf_double(std::span<uint8_t> b, RawBytes field, double v) {
  const auto f = b.subspan(field.offset, field.width).first<8>();
  std::fill(f.begin(), f.end(), uint8_t{0});
  if (v == 0) return;
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  uint64_t sign = bits >> 63;
  int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023 + 129;
  uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) << 3;  // 55 bits
  uint64_t low56 = (sign << 55) | mantissa;
  for (std::size_t i = 0; i < 7; ++i) f[i] = (low56 >> (8 * i)) & 0xFF;
  f[7] = static_cast<uint8_t>(exponent);
}

// The single-precision form into 4 bytes of `b` from `at`.
inline void store_mbf_single(std::span<uint8_t> b, std::size_t at, float v) {
  const auto f = b.subspan(at, 4);
  std::fill(f.begin(), f.end(), uint8_t{0});
  if (v == 0) return;
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  uint32_t sign = bits >> 31;
  int exponent = static_cast<int>((bits >> 23) & 0xFF) + 2;
  uint32_t low24 = (sign << 23) | (bits & 0x7FFFFF);
  for (std::size_t i = 0; i < 3; ++i) f[i] = (low24 >> (8 * i)) & 0xFF;
  f[3] = static_cast<uint8_t>(exponent);
}

struct CivilDate {
  int year = 0;  // full year, e.g. 2026; 0 = no date
  int month = 0;
  int day = 0;
};

// The host's day number, the inverse of the door's day-number-to-date rule:
// years since 1900 by 365.25-day steps, and inside a leap year the count is
// one short because that rule adds the day back. January 1st of a leap year
// has no number of its own there (it reads as 00-00), so a sample never uses
// it. 0 means "no date".
inline uint16_t day_number(const CivilDate& d) {
  if (d.year == 0) return 0;
  static constexpr int before[2][12] = {
      {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
      {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
  int y = d.year - 1900;
  bool leap = y % 4 == 0;
  int day_of_year = before[leap][d.month - 1] + d.day;
  long n = (long{y} * 36525) / 100 + day_of_year - (leap ? 1 : 0);
  return static_cast<uint16_t>(n);
}

// "YYMMDD", the USERS file's date text; "000000" for no date.
inline std::string yymmdd(const CivilDate& d) {
  char text[16];
  if (d.year == 0) return "000000";
  std::snprintf(text, sizeof text, "%02d%02d%02d", d.year % 100, d.month, d.day);
  return text;
}

}  // namespace valtren::sample
