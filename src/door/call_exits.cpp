// The return to the host and the goodbye: each says its words and leaves
// through end_call.
#include "door/call_exits.h"

#include "door/call_devices.h"
#include "door/call_end.h"
#include "door/call_guards.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_texts.h"
#include "door/local_screen.h"
#include "door/transaction_log.h"

namespace valtren {

void return_to_host(CallDevices& io, CallFigures& figures) {
  local_write(io, "\x1b[0m");
  new_line(io, figures);
  new_line(io, figures);
  say(io, "Returning To BBS!!");
  end_call(io, 0);
}

void goodbye(CallDevices& io, CallFigures& figures, const DoorTexts& texts) {
  log_ending(io, "the caller said goodbye (G)");
  new_line(io, figures);
  new_line(io, figures);
  say(io, prompt_line(texts, PromptLine::goodbye));
  new_line(io, figures);
  new_line(io, figures);
  hang_up(io);
  end_call(io, 0);
}

}  // namespace valtren
