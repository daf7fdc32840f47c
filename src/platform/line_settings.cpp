// Serial device choice and line-settings text; see line_settings.h.
#include "platform/line_settings.h"

#include <termios.h>

#include <type_traits>

namespace valtren {

std::string serial_device_for_port(char port_digit) {
  return port_digit == '2' ? "/dev/ttyS1" : "/dev/ttyS0";
}

std::string line_settings_text(std::string_view field) {
  // The field is a C text: it ends at a zero byte, and a blank 4th character
  // ends it whatever the 5th was.
  std::string rate(field.substr(0, 5));
  // A zero byte ends the text, so everything from the first one is cut; with no zero byte, find
  // gives npos and the whole of the five characters is kept.
  rate = rate.substr(0, rate.find('\0'));
  // The 5th character is checked before the 4th, so "300  " loses its 5th blank here and its 4th
  // on the next line, giving "300". A blank 4th is cut whatever the 5th was, so "960 X" also
  // becomes "960".
  if (rate.size() > 4 && rate[4] == ' ') rate.resize(4);
  if (rate.size() > 3 && rate[3] == ' ') rate.resize(3);
  return rate + "N81";
}

std::optional<LineSettings> parse_line_settings(std::string_view text) {
  LineSettings s;
  size_t i = 0;
  long rate = 0;
  // Digits are gathered until the first non-digit. Stopping as soon as the value passes 115200
  // also keeps the long from overflowing on a long run of digits.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    rate = rate * 10 + (text[i] - '0');
    if (rate > 115200) return std::nullopt;
    ++i;
  }
  // At least one digit and a nonzero rate are needed, so "N81" and "0N81" are both refused.
  if (i == 0 || rate == 0) return std::nullopt;
  s.rate = rate;
  // Exactly three characters must follow the digits; "2400N8" and "2400N811" are refused.
  if (text.size() - i != 3) return std::nullopt;
  char parity = text[i], data = text[i + 1], stop = text[i + 2];
  if (parity != 'N' && parity != 'E' && parity != 'O') return std::nullopt;
  if (data != '8' && data != '7') return std::nullopt;
  if (stop != '1' && stop != '2') return std::nullopt;
  s.parity = parity;
  s.data_bits = data - '0';
  s.stop_bits = stop - '0';
  return s;
}

std::optional<unsigned> standard_speed_code(long rate) {
  static_assert(std::is_same_v<speed_t, unsigned>);
  struct Speed {
    long rate;
    speed_t code;
  };
  static constexpr Speed speeds[] = {
      {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},
      {200, B200},     {300, B300},     {600, B600},     {1200, B1200}, {1800, B1800},
      {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
      {38400, B38400}, {57600, B57600}, {115200, B115200},
  };
  // Only an exact rate matches: 14400 finds no entry and gets nullopt.
  for (const Speed& s : speeds)
    if (s.rate == rate) return s.code;
  return std::nullopt;
}

}  // namespace valtren
