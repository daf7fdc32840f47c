// The one way out of a call: the port closed, then the unwinding to the
// code that ran the call.
#include "door/call_end.h"

#include "door/call_devices.h"
#include "door/transaction_log.h"
#include "platform/caller_link.h"

namespace valtren {

void close_port(CallDevices& io) {
  if (!io.link) return;
  io.link->close();
  io.link.reset();
}

void end_call(CallDevices& io, int status) {
  log_end(io, status);
  close_port(io);
  throw CallEnded{status};
}

}  // namespace valtren
