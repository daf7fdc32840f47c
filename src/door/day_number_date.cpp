// The host keeps the registration expiry as a day number; the status lines
// show it as MM-DD-YY the way the host itself converts it.
#include <array>
#include <cstdint>
#include <cstdio>

#include "door/status_view.h"

namespace valtren {

namespace {

// Days before each month.
constexpr std::array<uint32_t, 12> ordinary_year{0,   31,  59,  90,  120, 151,
                                                 181, 212, 243, 273, 304, 334};
constexpr std::array<uint32_t, 12> leap_year{0,   31,  60,  91,  121, 152,
                                             182, 213, 244, 274, 305, 335};

}  // namespace

std::string day_number_to_date(uint16_t day_number) {
  const uint32_t n = day_number;
  const uint32_t year = (n * 100) / 36525;  // years since 1900
  uint32_t d = n - (year * 36525) / 100;
  const bool leap = (year * 36525) % 100 == 0;
  // In a leap year 1 January comes out as 0; only day number 0 is "no date".
  if (leap && n != 0) ++d;
  const auto& table = leap ? leap_year : ordinary_year;
  int month_index = 0;
  for (int i = 0; i < 12; ++i)
    if (table[i] < d) month_index = i;
  int month = 0, day = 0;
  if (d != 0) {
    month = month_index + 1;
    day = static_cast<int>(d - table[month_index]);
  }
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", month, day,
                static_cast<int>(year % 100));
  return text;
}

}  // namespace valtren
