// Typed text to numbers stored in a field's width, and the MM-DD-YY date text.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "records/date_text.h"
#include "records/text_to_number.h"

namespace valtren {
namespace {

// One typed text, the value text_to_number must give for it, and why.
struct NumberCase {
  std::string text;
  int64_t value;
  const char* reason;
};

// Blanks and tabs may come first; one sign must be followed at once by a digit; digits end at the
// first other character; anything else gives 0.
TEST(TextToNumber, ReadsLikeTheDosLibrary) {
  const std::vector<NumberCase> cases = {
      {"42", 42, "plain digits"},
      {"   42", 42, "leading blanks skipped"},
      {"\t 7", 7, "tab counts as a blank"},
      {"-5", -5, "minus sign"},
      {"+7", 7, "plus sign"},
      {"12a34", 12, "digits up to the first other character"},
      {"12 34", 12, "a blank ends the digits too"},
      {"", 0, "empty"},
      {"abc", 0, "no digits"},
      {"-", 0, "sign without digits"},
      {"- 5", 0, "no blank between sign and digits"},
      {"--5", 0, "one sign only"},
      {"007", 7, "leading zeros"},
      {"2147483647", 2147483647, "largest 32-bit value"},
      {"-2147483648", -2147483648LL, "smallest 32-bit value"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(text_to_number(c.text), c.value) << '"' << c.text << '"';
  }
}

// text_to_number gives a wide value, and casting it keeps the low bits: 300 − 256 = 44, 99999 −
// 131072 = -31073, 40000 − 65536 = -25536, 3000000000 − 4294967296 = -1294967296.
TEST(TextToNumber, NarrowFieldsKeepTheLowBitsWithoutRangeChecks) {
  EXPECT_EQ(static_cast<uint8_t>(text_to_number("300")), 44);
  EXPECT_EQ(static_cast<uint8_t>(text_to_number("-1")), 255);
  EXPECT_EQ(static_cast<int16_t>(text_to_number("99999")), -31073);
  EXPECT_EQ(static_cast<int16_t>(text_to_number("40000")), -25536);
  EXPECT_EQ(static_cast<int32_t>(text_to_number("4294967296")), 0);
  EXPECT_EQ(static_cast<int32_t>(text_to_number("3000000000")), -1294967296);
}

// The sum wraps at 64 bits instead of stopping or failing.
TEST(TextToNumber, HugeDigitStringsWrapInsteadOfFailing) {
  // 2^64 + 5 wraps to 5; a thousand digits must simply produce some value.
  EXPECT_EQ(text_to_number("18446744073709551621"), 5);
  // Both sides are the same call, so this only checks that a thousand digits return at all and
  // give the same value twice.
  EXPECT_EQ(static_cast<uint8_t>(text_to_number(std::string(1000, '9'))),
            static_cast<uint8_t>(text_to_number(std::string(1000, '9'))));
  // A thousand leading zeros leave the value at 3, and the sign still applies.
  EXPECT_EQ(text_to_number("-" + std::string(1000, '0') + "3"), -3);
}

struct DateCase {
  int year, month, day;
  const char* text;
};

// The year is kept modulo 100, so 2000 and 2100 both give "00"; byte 8 is always the terminating
// zero.
TEST(DateText, IsMonthDayTwoDigitYearAndAZero) {
  const std::vector<DateCase> cases = {
      {2026, 12, 12, "12-12-26"}, {1993, 3, 15, "03-15-93"}, {1980, 1, 1, "01-01-80"},
      {2000, 1, 1, "01-01-00"},   {2009, 9, 9, "09-09-09"},  {1999, 12, 31, "12-31-99"},
      {2100, 2, 28, "02-28-00"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    DateText d = make_date_text(c.year, c.month, c.day);
    EXPECT_EQ(date_string(d), c.text);
    EXPECT_EQ(d[8], 0);
  }
  // 01-01-80 made this way equals empty_date_text, the value filled into empty bank dates.
  EXPECT_TRUE(same_date_text(make_date_text(1980, 1, 1), empty_date_text));
}

// std::tm counts years from 1900 and months from 0, so 126 and 11 are 2026 and December.
TEST(DateText, FromLocalTime) {
  std::tm t{};
  t.tm_year = 126;  // 2026
  t.tm_mon = 11;    // December
  t.tm_mday = 12;
  EXPECT_EQ(date_string(date_text_of(t)), "12-12-26");
  t.tm_year = 93;
  t.tm_mon = 2;
  t.tm_mday = 5;
  EXPECT_EQ(date_string(date_text_of(t)), "03-05-93");
}

// same_date_text compares up to the first zero: without one, the ninth byte counts as well.
TEST(DateText, ComparedAsTextsUpToTheZero) {
  DateText a = make_date_text(1993, 3, 15);
  DateText b = a;
  b[8] = 'x';  // a missing terminator makes the texts differ
  EXPECT_FALSE(same_date_text(a, b));
  DateText c{};
  DateText d{};
  d[1] = 'z';  // both empty: bytes after the first zero do not count
  EXPECT_TRUE(same_date_text(c, d));
  EXPECT_FALSE(same_date_text(a, c));
  // With no terminator, date_string gives all nine bytes.
  EXPECT_EQ(date_string(b), "03-15-93x");
}

}  // namespace
}  // namespace valtren
