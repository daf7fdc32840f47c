// Running the sysop's interpreter as a child: the terminal handed over and
// taken back, the door deaf to the terminal's interrupt keys meanwhile.
#include "door/shell_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cell_screen.h"
#include "platform/terminal.h"

namespace valtren {

namespace {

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

}  // namespace

int TerminalChildRunner::run(const std::vector<std::string>& argv) {
  if (!terminal_) return ENOTTY;
  terminal_->suspend(&screen_);
  const int error = run_and_wait(argv);
  terminal_->resume();
  return error;
}

}  // namespace valtren
