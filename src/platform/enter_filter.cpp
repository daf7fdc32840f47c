// Enter, Backspace and NUL made uniform; see enter_filter.h.
#include "platform/enter_filter.h"

namespace valtren {

void EnterFilter::feed(uint8_t byte, std::string& out) {
  bool after_cr = after_cr_;
  after_cr_ = false;
  switch (byte) {
    case '\r':
      out += '\r';
      after_cr_ = true;
      return;
    case '\n':
      if (!after_cr) out += '\r';
      return;
    case 0:
      return;  // CR NUL is a telnet Enter; a NUL alone is no key either
    case 127:
      out += '\b';
      return;
    default:
      out += static_cast<char>(byte);
  }
}

}  // namespace valtren
