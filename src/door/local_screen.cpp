// The sysop's eyes-only writes.
#include "door/local_screen.h"

#include "door/call_devices.h"
#include "door/transaction_log.h"
#include "platform/cell_screen.h"

namespace valtren {

// Writes io.screen alone, so nothing goes to the caller's link.
void local_write(CallDevices& io, std::string_view text) { io.screen.write(text); }

void local_notice(CallDevices& io, std::string_view text) {
  local_write(io, text);
  // This copy is what main repeats on standard error once the terminal is given back.
  io.sysop_notices.emplace_back(text);
  log_notice(io, text);
}

}  // namespace valtren
