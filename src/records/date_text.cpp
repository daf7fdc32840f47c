/*
 * Writes, compares and reads the 9-byte date texts. make_date_text is the only writer, and the
 * readers treat the array as a C text bounded by its size.
 */
#include "records/date_text.h"

#include <cstdio>
#include <cstring>

namespace valtren {

DateText make_date_text(int year, int month, int day) {
  DateText d{};
  // Each part kept to 0..99 so the text always fits its 8 characters.
  auto two_digits = [](int v) { return ((v % 100) + 100) % 100; };
  std::snprintf(d.data(), d.size(), "%02d-%02d-%02d", two_digits(month), two_digits(day),
                two_digits(year));
  return d;
}

DateText date_text_of(const std::tm& local) {
  // tm_year counts from 1900 and tm_mon from 0, so both are put back before the year is cut to two
  // digits.
  return make_date_text(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool same_date_text(const DateText& a, const DateText& b) {
  return std::strncmp(a.data(), b.data(), a.size()) == 0;
}

std::string date_string(const DateText& d) {
  return std::string(d.data(), strnlen(d.data(), d.size()));
}

}  // namespace valtren
