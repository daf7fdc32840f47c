// The opening-rate field of PCBOARD.SYS made into a line-settings text, and
// any such text checked the way the serial kit did.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/line_settings.h"

using namespace valtren;

namespace {

void check_settings(std::string_view text) {
  auto settings = parse_line_settings(text);
  if (!settings) return;
  FUZZ_CHECK(settings->rate >= 1 && settings->rate <= 115200);
  FUZZ_CHECK(settings->parity == 'N' || settings->parity == 'E' || settings->parity == 'O');
  FUZZ_CHECK(settings->data_bits == 7 || settings->data_bits == 8);
  FUZZ_CHECK(settings->stop_bits == 1 || settings->stop_bits == 2);
  (void)standard_speed_code(settings->rate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string line = line_settings_text(text);
  FUZZ_CHECK(line.size() <= 8 && line.ends_with("N81"));
  check_settings(line);
  check_settings(text);
  std::string device = serial_device_for_port(size > 0 ? text[0] : ' ');
  FUZZ_CHECK(device == "/dev/ttyS0" || device == "/dev/ttyS1");
  return 0;
}
