#include "records/date_text.h"

#include <cstdio>
#include <cstring>

namespace valtren {

DateText make_date_text(int year, int month, int day) {
  DateText d{};
  std::snprintf(d.data(), d.size(), "%02d-%02d-%02d", month % 100, day % 100,
                ((year % 100) + 100) % 100);
  return d;
}

DateText date_text_of(const std::tm& local) {
  return make_date_text(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool same_date_text(const DateText& a, const DateText& b) {
  return std::strncmp(a.data(), b.data(), a.size()) == 0;
}

std::string date_string(const DateText& d) {
  return std::string(d.data(), strnlen(d.data(), d.size()));
}

}  // namespace valtren
