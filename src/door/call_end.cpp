// The one way out of a call: the port closed, then the unwinding to the
// code that ran the call.
#include "door/call_end.h"

#include "door/door_state.h"
#include "platform/caller_link.h"

namespace valtren {

void close_port(DoorState& state) {
  if (!state.link) return;
  state.link->close();
  state.link.reset();
}

void end_call(DoorState& state, int status) {
  close_port(state);
  throw CallEnded{status};
}

}  // namespace valtren
