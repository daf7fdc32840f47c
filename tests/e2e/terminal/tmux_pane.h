// A private tmux server with one 80x25 pane running the pane program, for
// tests that look at the real terminal output and send real key sequences.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace valtren::test {

// Runs a program without a shell; its standard output, and its status.
inline std::pair<std::string, int> run_program(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return {"", -1};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TmuxPane {
public:
  static bool available() { return run_program({"tmux", "-V"}).second == 0; }

  TmuxPane() {
    static int counter = 0;
    char pattern[] = "/tmp/valtren-terminal-XXXXXX";
    dir_ = mkdtemp(pattern);
    socket_ = "valtren-terminal-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    // The server takes its locale from us; a pane inside a test run inside
    // tmux must not talk to the outer server.
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("TMUX");
    std::ofstream(dir_ / "tmux.conf")
        << "set -g status off\n"
           "set -g default-terminal tmux-256color\n"
           "set-hook -g alert-bell \"run-shell 'touch " << (dir_ / "bell").string() << "'\"\n";
  }
  ~TmuxPane() {
    run_program({"tmux", "-L", socket_, "kill-server"});
    std::filesystem::remove_all(dir_);
  }

  // Starts the pane program inside a wrapper that records the terminal
  // modes before and after it and keeps the pane open.
  void start(const std::string& term = "tmux-256color", const std::string& locale = "C.UTF-8") {
    std::string program = self_path();  // this test program, see main.cpp
    std::ofstream(dir_ / "run.sh")
        << "stty -g > '" << (dir_ / "stty.before").string() << "'\n"
        << "env TERM=" << term << " LANG=" << locale << " LC_ALL=" << locale << " '" << program << "' --pane '"
        << dump_path() << "'\n"
        << "echo EXIT=$?\n"
        << "stty -g > '" << (dir_ / "stty.after").string() << "'\n"
        << "echo WRAPPER-DONE\n"
        << "exec sleep 600\n";
    auto [out, status] = run_program({"tmux", "-L", socket_, "-f", (dir_ / "tmux.conf").string(),
                                      "new-session", "-d", "-x", "80", "-y", "25", "sh",
                                      (dir_ / "run.sh").string()});
    ASSERT_EQ(status, 0) << out;
  }

  std::string capture(bool escapes = false) const {
    std::vector<std::string> args = {"tmux", "-L", socket_, "capture-pane", "-p"};
    if (escapes) args.push_back("-e");
    return run_program(args).first;
  }
  void send(const std::string& key) const {
    run_program({"tmux", "-L", socket_, "send-keys", key});
  }
  std::string display(const std::string& format) const {
    return run_program({"tmux", "-L", socket_, "display-message", "-p", format}).first;
  }

  // Polls until `ready` holds, for at most 10 seconds.
  static bool wait_until(const std::function<bool()>& ready) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
  }
  bool wait_for_text(const std::string& text) const {
    return wait_until([&] { return capture().find(text) != std::string::npos; });
  }

  std::string dump_path() const { return (dir_ / "screen").string(); }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

private:
  static std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe"); }

  std::filesystem::path dir_;
  std::string socket_;
};

}  // namespace valtren::test
