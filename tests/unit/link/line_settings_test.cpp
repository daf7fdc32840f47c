// Serial device choice and the line-settings text built from PCBOARD.SYS.
#include "platform/line_settings.h"

#include <gtest/gtest.h>
#include <termios.h>

namespace valtren {
namespace {

TEST(LineSettings, TextFromOpeningRateField) {
  struct Case {
    std::string field, text;
  } cases[] = {
      {"2400 ", "2400N81"},    // 5th blank cut
      {"300  ", "300N81"},     // 5th, then 4th cut
      {"19200", "19200N81"},   // nothing cut
      {"38400", "38400N81"},
      {"9600 ", "9600N81"},
      {"     ", "   N81"},      // blanks stay blanks (refused below)
      {"300 X", "300N81"},     // a blank 4th ends the text whatever the 5th is
      {" 2400", " 2400N81"},   // only the 4th and 5th are looked at
      {std::string("12\0 4", 5), "12N81"},  // the field is a C text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("field \"" + c.field + "\"");
    EXPECT_EQ(line_settings_text(c.field), c.text);
  }
}

TEST(LineSettings, ValidatedAsTheKitDid) {
  struct Case {
    const char* text;
    bool ok;
    long rate = 0;
    char parity = 0;
    int data = 0, stop = 0;
  } cases[] = {
      {"2400N81", true, 2400, 'N', 8, 1},
      {"300N81", true, 300, 'N', 8, 1},
      {"115200N81", true, 115200, 'N', 8, 1},
      {"19200E72", true, 19200, 'E', 7, 2},
      {"1200O71", true, 1200, 'O', 7, 1},
      {"230400N81", false},  // above 115200
      {"115201N81", false},
      {"   N81", false},     // a field of blanks
      {" 2400N81", false},   // a leading blank is not a digit
      {"N81", false},        // no rate
      {"0N81", false},       // a zero rate sets no speed
      {"2400X81", false},    // parity
      {"2400n81", false},
      {"2400N61", false},    // data bits
      {"2400N83", false},    // stop bits
      {"2400N8", false},     // too short
      {"2400N811", false},   // trailing characters
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = parse_line_settings(c.text);
    ASSERT_EQ(s.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(s->rate, c.rate);
    EXPECT_EQ(s->parity, c.parity);
    EXPECT_EQ(s->data_bits, c.data);
    EXPECT_EQ(s->stop_bits, c.stop);
  }
}

TEST(LineSettings, RefusedTextFromBlankField) {
  EXPECT_FALSE(parse_line_settings(line_settings_text("     ")));
  EXPECT_TRUE(parse_line_settings(line_settings_text("2400 ")));
}

TEST(LineSettings, FixedSpeedOnlyForAnExactMatch) {
  struct Case {
    long rate;
    std::optional<unsigned> code;
  } cases[] = {
      {50, B50},          {300, B300},       {1200, B1200},     {2400, B2400},
      {9600, B9600},      {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200},
      {14400, std::nullopt},   // PCBoard rates between the fixed ones
      {28800, std::nullopt},
      {2401, std::nullopt},    // near a fixed speed is not on it
      {38000, std::nullopt},
      {1, std::nullopt},
      {0, std::nullopt},       // never B0: that hangs the line up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(standard_speed_code(c.rate), c.code);
  }
}

TEST(SerialDevice, ChosenByPortDigit) {
  EXPECT_EQ(serial_device_for_port('2'), "/dev/ttyS1");
  for (char digit : {'1', '3', '4', '0', ' ', 'x', '\0'}) {
    SCOPED_TRACE(std::string("digit ") + digit);
    EXPECT_EQ(serial_device_for_port(digit), "/dev/ttyS0");
  }
}

}  // namespace
}  // namespace valtren
