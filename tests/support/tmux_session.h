// A private tmux server with one 80x25 pane, for end-to-end tests that send
// real keys and read the real screen; the server and its socket file go when
// the session does.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "child_process.h"

// Not in valtren::testing: tests that name GoogleTest's ::testing from
// inside namespace valtren include this too.
namespace valtren::tmux_test {

struct TmuxResult {
  int status = -1;     // exit status, -1 when it did not exit
  std::string output;  // standard output (standard error goes to the test's)
};

class TmuxSession {
public:
  // The tmux program on PATH (/usr/bin/tmux when the search finds none).
  static std::string program() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::filesystem::path candidate =
          std::filesystem::path(dirs.substr(start, end - start)) / "tmux";
      if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
      start = end + 1;
    }
    return "/usr/bin/tmux";
  }
  static bool available() { return run({"-V"}).status == 0; }

  // `name` starts the socket name, which is made unique to this process
  // and session.
  explicit TmuxSession(const std::string& name) {
    static int counter = 0;
    socket_ = name + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  }
  ~TmuxSession() { kill(); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Ends the server and everything in it; the destructor does it too.
  void kill() {
    tmux({"kill-server"});
    // The server leaves its socket file behind.
    const char* tmpdir = std::getenv("TMUX_TMPDIR");
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(tmpdir && *tmpdir ? tmpdir : "/tmp") /
                                ("tmux-" + std::to_string(getuid())) / socket_,
                            ec);
  }

  // tmux with this session's socket. The server takes its locale from the
  // client that starts it, and a test run inside tmux must not talk to the
  // outer server.
  TmuxResult tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"-L", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return run(all);
  }

  // Starts the server with `config` and one detached 80x25 pane running
  // `command`, with `env` ("NAME=value") in the session's environment.
  TmuxResult start(const std::vector<std::string>& command,
                      const std::vector<std::string>& env = {},
                      const std::filesystem::path& config = "/dev/null") const {
    std::vector<std::string> args = {"-f", config.string(), "new-session", "-d",
                                     "-x", "80",            "-y",          "25"};
    for (const std::string& e : env) args.insert(args.end(), {"-e", e});
    args.insert(args.end(), command.begin(), command.end());
    return tmux(args);
  }

  // The pane's text, with its colours as escape sequences when `escapes`.
  std::string capture(bool escapes = false) const {
    std::vector<std::string> args = {"capture-pane", "-p"};
    if (escapes) args.push_back("-e");
    return tmux(args).output;
  }
  // Key names ("Enter", "PgDn", "a") as tmux send-keys takes them.
  void send_keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
  }
  // Characters typed as they are, never taken for key names.
  void send_text(const std::string& text) const { tmux({"send-keys", "-l", text}); }

  // Polls until `ready` holds, for at most 15 seconds.
  static bool wait_until(const std::function<bool()>& ready) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < give_up) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
  }
  // Giving up, these say on standard error what they waited for and show
  // the pane as it was then.
  bool wait_for_text(const std::string& text) const {
    if (wait_until([&] { return capture().find(text) != std::string::npos; })) return true;
    note_gave_up("\"" + text + "\" on the pane");
    return false;
  }
  bool wait_gone(const std::string& text) const {
    if (wait_until([&] { return capture().find(text) == std::string::npos; })) return true;
    note_gave_up("\"" + text + "\" to leave the pane");
    return false;
  }

  // The first line of `file` (empty when it has none yet).
  static std::string first_line(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
  }
  // Waits for a line in `file`, e.g. where a script writes its command's exit
  // status; that line, or "" when none comes in time.
  static std::string wait_for_line(const std::filesystem::path& file) {
    std::string line;
    if (!wait_until([&] { return !(line = first_line(file)).empty(); }))
      std::fprintf(stderr, "tmux_session: gave up after 15 s waiting for a line in %s\n",
                   file.c_str());
    return line;
  }

private:
  void note_gave_up(const std::string& what) const {
    std::fprintf(stderr, "tmux_session: gave up after 15 s waiting for %s; it shows:\n%s\n",
                 what.c_str(), capture().c_str());
  }

  // tmux itself with `args`, no shell between; a client that has not ended
  // within 30 seconds is killed and counts as failed.
  static TmuxResult run(const std::vector<std::string>& args) {
    TmuxResult result;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return result;
    }
    std::string tmux = program();
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      child_process::die_with_parent(parent);
      dup2(out[1], 1);
      dup2(err[1], 2);
      unsetenv("TMUX");
      setenv("LANG", "C.UTF-8", 1);
      std::vector<char*> argv = {tmux.data()};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(tmux.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
      close(out[0]);
      close(err[0]);
      return result;
    }
    std::string errors;
    const bool ended = child_process::drain(out[0], err[0], result.output, errors,
                                            child_process::steady_ms() + 30000);
    close(out[0]);
    close(err[0]);
    if (!ended) {
      std::fprintf(stderr, "tmux_session: tmux %s did not end within 30 s; killed\n",
                   args.empty() ? "" : args.back().c_str());
      ::kill(pid, SIGKILL);
    }
    std::fputs(errors.c_str(), stderr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (ended && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
  }

  std::string socket_;
};

}  // namespace valtren::tmux_test
