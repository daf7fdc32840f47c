// Runs a built program as a child process in a given directory and collects
// its exit status and standard output, waiting for it to end (for a bounded time).
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace valtren::testing {

struct ProgramRun {
  std::string program;                  // path of the executable
  std::vector<std::string> args;        // without the program name
  std::filesystem::path cwd;            // working directory; empty = unchanged
  std::vector<std::pair<std::string, std::string>> env;  // set for the child
  std::vector<std::string> unset_env;   // removed for the child
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE, SIGXFSZ ignored
  std::string input;                    // standard input (then EOF)
  std::optional<uid_t> run_as;          // user (and group) id for the child; needs root
  int timeout_ms = 60000;               // then the child is killed and the run fails
};

struct ProgramResult {
  int status = -1;       // exit status, or -1 when killed by a signal
  int signal = 0;        // the signal that ended it, if any
  bool timed_out = false;  // it did not end in time and was killed
  std::string output;    // standard output
  std::string errors;    // standard error
};


inline ProgramResult run_program(const ProgramRun& run) {
  int out[2], err[2], in[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
    return {};
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(127);
    for (auto& [k, v] : run.env) setenv(k.c_str(), v.c_str(), 1);
    for (auto& k : run.unset_env) unsetenv(k.c_str());
    if (run.file_size_limit) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit lim{*run.file_size_limit, *run.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (run.run_as && (setgid(*run.run_as) != 0 || setuid(*run.run_as) != 0)) _exit(126);
    child_process::die_with_parent(parent);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.program.c_str()));
    for (auto& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(run.program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ProgramResult result;
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return result;
  }
  // Small inputs only: the whole input fits the pipe before the child reads.
  if (!run.input.empty()) (void)!write(in[1], run.input.data(), run.input.size());
  close(in[1]);
  const long long deadline = child_process::steady_ms() + run.timeout_ms;
  if (!child_process::drain(out[0], err[0], result.output, result.errors, deadline)) {
    result.timed_out = true;
    std::fprintf(stderr, "run_program: %s did not end within %d ms; killed\n",
                 run.program.c_str(), run.timeout_ms);
    kill(pid, SIGKILL);
    // What it wrote before; a descendant that kept the pipes gets one second.
    child_process::drain(out[0], err[0], result.output, result.errors, child_process::steady_ms() + 1000);
  }
  close(out[0]);
  close(err[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

}  // namespace valtren::testing
