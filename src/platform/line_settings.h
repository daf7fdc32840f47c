// Choosing the caller's serial device and the line-settings text ("2400N81")
// from PCBOARD.SYS, and checking such a text the way the old serial kit did.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace valtren {

// "/dev/ttyS1" for port digit '2', "/dev/ttyS0" for any other character.
std::string serial_device_for_port(char port_digit);

// The 5-character opening-rate field with its 5th character cut when blank,
// then its 4th when blank, followed by "N81".
std::string line_settings_text(std::string_view opening_rate_field);

struct LineSettings {
  long rate = 0;      // bits per second, 1 to 115200
  char parity = 'N';  // 'N', 'E' or 'O'
  int data_bits = 8;  // 8 or 7
  int stop_bits = 1;  // 1 or 2
};

// Decimal rate up to 115200, parity letter, data bits, stop bits, nothing
// more; anything else is refused.
std::optional<LineSettings> parse_line_settings(std::string_view text);

// The termios speed code (a speed_t, B2400 and so on) when `rate` is exactly
// one of the fixed speeds; nullopt when the line needs the driver's
// custom-rate interface instead (14400, 28800). Never B0: a rate of 0 hangs
// the line up, so it has no code here.
std::optional<unsigned> standard_speed_code(long rate);

}  // namespace valtren
