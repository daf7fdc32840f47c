// Date text: "MM-DD-YY" and a terminating zero, the form every bank date and
// the door's `today` take. Years are written modulo 100 so the text keeps
// its 8 characters after 1999.
#pragma once
#include <array>
#include <ctime>
#include <string>

namespace valtren {

using DateText = std::array<char, 9>;

// The text an empty date field (first byte 0) reads as.
inline constexpr DateText empty_date_text{'0', '1', '-', '0', '1', '-', '8', '0', 0};

DateText make_date_text(int year, int month, int day);
DateText date_text_of(const std::tm& local);

// Compared as C texts: up to the first zero, at most 9 bytes.
bool same_date_text(const DateText& a, const DateText& b);

// The characters up to the first zero (all 9 when there is none).
std::string date_string(const DateText& d);

}  // namespace valtren
