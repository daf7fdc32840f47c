// The sysop's shell: the local screen is kept whole, the terminal handed to
// the sysop's command interpreter, and both taken back when it exits.
#include "door/dos_shell.h"

#include <cstdlib>
#include <cstring>

#include "door/call_devices.h"
#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/console_state.h"
#include "door/local_screen.h"
#include "platform/cell_screen.h"

namespace valtren {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string interpreter_path() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::string value = variable(name);
    if (!value.empty()) return value;
  }
  return "/bin/sh";
}

void sysop_dos_shell(CallDevices& io, CallFigures& figures, ConsoleState& console) {
  // Without a terminal there is nobody at the console to hand a shell to.
  if (!console.child_runner.available()) {
    local_write(io, "\r\nNo local console: the shell is not available.\r\n");
    return;
  }
  CellScreen& screen = io.screen;
  ScreenSaveSlot& slot = console.screen_slot;
  say(io, "@X0E\n\rOne Moment While Sysop Shells to Dos....\n\r");
  refresh_local(io, figures);
  if (slot.save_local_screen(screen)) {
    screen.clear_window();
    const uint8_t kept = screen.attribute();
    screen.set_attribute(io.shell_notice_attr);
    const std::string path = interpreter_path();
    screen.write_at(0, 0, "Type EXIT to return to Door...");
    screen.set_attribute(kept);
    const int error = console.child_runner.run({path});
    slot.restore_local_screen(screen);
    // Said on the sysop's screen, not hidden: COMSPEC may still name a DOS
    // program, or one that is not installed.
    if (error != 0)
      local_notice(io, "\r\nCannot start the shell " + path + ": " + std::strerror(error) + "\r\n");
  } else {
    say(io, "@X0ENot enough memory, Press ENTER to continue");
    read_line(io, figures, 1);
  }
  slot.restore_local_screen(screen);
  say(io, "@X0E\n\rSysop is back from DOS\n\r");
}

}  // namespace valtren
