// The sysop's shell: the local screen is kept whole, the terminal handed to
// the sysop's command interpreter, and both taken back when it exits.
#include "door/dos_shell.h"

#include <cstdlib>
#include <cstring>

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_state.h"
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

void sysop_dos_shell(DoorState& state) {
  // Without a terminal there is nobody at the console to hand a shell to.
  if (!state.console.child_runner.available()) {
    local_write(state, "\r\nNo local console: the shell is not available.\r\n");
    return;
  }
  CellScreen& screen = state.screen;
  ScreenSaveSlot& slot = state.console.screen_slot;
  say(state, "@X0E\n\rOne Moment While Sysop Shells to Dos....\n\r");
  refresh_local(state);
  if (slot.save_local_screen(screen)) {
    screen.clear_window();
    const uint8_t kept = screen.attribute();
    screen.set_attribute(state.shell_notice_attr);
    const std::string path = interpreter_path();
    screen.write_at(0, 0, "Type EXIT to return to Door...");
    screen.set_attribute(kept);
    const int error = state.console.child_runner.run({path});
    slot.restore_local_screen(screen);
    // Said on the sysop's screen, not hidden: COMSPEC may still name a DOS
    // program, or one that is not installed.
    if (error != 0)
      local_notice(state, "\r\nCannot start the shell " + path + ": " + std::strerror(error) + "\r\n");
  } else {
    say(state, "@X0ENot enough memory, Press ENTER to continue");
    read_line(state, 1);
  }
  slot.restore_local_screen(screen);
  say(state, "@X0E\n\rSysop is back from DOS\n\r");
}

}  // namespace valtren
