// The sysop's shell: the local screen is kept whole, the terminal handed to
// the sysop's command interpreter, and both taken back when it exits.
#include "door/dos_shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_state.h"
#include "platform/cell_screen.h"
#include "platform/terminal.h"

namespace valtren {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Like system(): the door ignores the terminal's interrupt keys while the
// child has the terminal, and the child gets them back as defaults. The
// child keeps only standard input, output and error, so the caller's line
// never reaches the sysop's programs.
void run_and_wait(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  const pid_t child = fork();
  if (child == 0) {
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_range(3, ~0U, 0);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
}

void run_interpreter(DoorState& state, const std::string& path) {
  const std::vector<std::string> argv{path};
  if (state.console.run_child) {
    state.console.run_child(argv);
    return;
  }
  state.terminal->suspend(&state.screen);
  run_and_wait(argv);
  state.terminal->resume();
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
  if (state.terminal == nullptr && !state.console.run_child) {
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
    run_interpreter(state, path);
    slot.restore_local_screen(screen);
  } else {
    say(state, "@X0ENot enough memory, Press ENTER to continue");
    read_line(state, 1);
  }
  slot.restore_local_screen(screen);
  say(state, "@X0E\n\rSysop is back from DOS\n\r");
}

}  // namespace valtren
