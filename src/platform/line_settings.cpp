// Serial device choice and line-settings text; see line_settings.h.
#include "platform/line_settings.h"

namespace valtren {

std::string serial_device_for_port(char port_digit) {
  return port_digit == '2' ? "/dev/ttyS1" : "/dev/ttyS0";
}

std::string line_settings_text(std::string_view field) {
  // The field is a C text: it ends at a zero byte, and a blank 4th character
  // ends it whatever the 5th was.
  std::string rate(field.substr(0, 5));
  rate = rate.substr(0, rate.find('\0'));
  if (rate.size() > 4 && rate[4] == ' ') rate.resize(4);
  if (rate.size() > 3 && rate[3] == ' ') rate.resize(3);
  return rate + "N81";
}

std::optional<LineSettings> parse_line_settings(std::string_view text) {
  LineSettings s;
  size_t i = 0;
  long rate = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    rate = rate * 10 + (text[i] - '0');
    if (rate > 115200) return std::nullopt;
    ++i;
  }
  if (i == 0 || rate == 0) return std::nullopt;
  s.rate = rate;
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

}  // namespace valtren
