// The sysop's shell: the local screen is kept whole, the terminal handed to
// the sysop's command interpreter, and both taken back when it exits.
#include "door/dos_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
// never reaches the sysop's programs. Returns 0 once the child ran, or the
// system's reason it could not be started (an exec that fails reports its
// errno through a pipe that a successful exec closes).
int run_and_wait(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;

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
    // The report pipe is close-on-exec; everything else above 2 goes now.
    if (report[1] != 3) {
      dup3(report[1], 3, O_CLOEXEC);
      report[1] = 3;
    }
    close_range(4, ~0U, 0);
    execvp(argv[0], argv.data());
    const int err = errno;
    (void)!write(report[1], &err, sizeof err);
    _exit(127);
  }
  const int fork_error = child < 0 ? errno : 0;
  close(report[1]);
  int exec_error = 0;
  if (child > 0) {
    ssize_t n;
    while ((n = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof exec_error)) exec_error = 0;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(report[0]);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return fork_error != 0 ? fork_error : exec_error;
}

// 0, or the reason the interpreter could not be started.
int run_interpreter(DoorState& state, const std::string& path) {
  const std::vector<std::string> argv{path};
  if (state.console.run_child) {
    state.console.run_child(argv);
    return 0;
  }
  state.terminal->suspend(&state.screen);
  const int error = run_and_wait(argv);
  state.terminal->resume();
  return error;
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
    const int error = run_interpreter(state, path);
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
