// The door in local mode on a sample board, inside a private tmux server
// (80x25), so tests press real function keys and read the real screen.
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

namespace valtren::console_e2e {

// Runs a program (no shell); its standard output and exit status.
inline std::pair<std::string, int> run(const std::vector<std::string>& args) {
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
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

inline std::vector<uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DoorInTmux {
public:
  static bool tmux_available() { return run({"tmux", "-V"}).second == 0; }

  DoorInTmux() {
    static int counter = 0;
    char pattern[] = "/tmp/valtren-console-XXXXXX";
    dir_ = mkdtemp(pattern);
    socket_ = "valtren-console-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("TMUX");
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\n"
                                         "set -g default-terminal tmux-256color\n";
  }
  ~DoorInTmux() {
    run({"tmux", "-L", socket_, "kill-server"});
    std::filesystem::remove_all(dir_);
  }
  DoorInTmux(const DoorInTmux&) = delete;
  DoorInTmux& operator=(const DoorInTmux&) = delete;

  std::filesystem::path board() const { return dir_ / "board"; }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  bool make_board() {
    return run({VALTREN_BIN_DIR "/tools/valtren-sample", board().string()}).second == 0;
  }

  // Starts the door with `environment` lines ("NAME=value", or "-NAME" to
  // remove one); its exit status lands in the file "exit".
  void start(const std::vector<std::string>& environment) {
    std::ofstream script(dir_ / "run.sh");
    script << "cd '" << (board() / "door").string() << "' || exit 1\n";
    for (const std::string& e : environment) {
      if (e.rfind("-", 0) == 0) script << "unset " << e.substr(1) << "\n";
      else script << "export '" << e << "'\n";
    }
    script << "'" VALTREN_BIN_DIR "/src/door/valtren' '" << (board() / "host").string()
           << "' YES\n"
           << "echo $? > '" << (dir_ / "exit").string() << "'\n"
           << "exec sleep 600\n";
    script.close();
    auto [out, status] =
        run({"tmux", "-L", socket_, "-f", (dir_ / "tmux.conf").string(), "new-session", "-d",
             "-x", "80", "-y", "25", "env", "TERM=tmux-256color", "LANG=C.UTF-8",
             "LC_ALL=C.UTF-8", "sh", (dir_ / "run.sh").string()});
    ASSERT_EQ(status, 0) << out;
  }

  std::string screen() const { return run({"tmux", "-L", socket_, "capture-pane", "-p"}).first; }
  std::string row(int r) const {
    std::istringstream lines(screen());
    std::string line;
    for (int i = 0; i <= r && std::getline(lines, line); ++i) {
    }
    return line;
  }
  void press(const std::string& key) const { run({"tmux", "-L", socket_, "send-keys", key}); }
  void type(const std::string& text) const {
    run({"tmux", "-L", socket_, "send-keys", "-l", text});
  }

  // Polls for at most 10 seconds.
  static bool wait_until(const std::function<bool()>& ready) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
  }
  bool wait_for_text(const std::string& text) const {
    return wait_until([&] { return screen().find(text) != std::string::npos; });
  }
  bool wait_for_row(int r, const std::string& start) const {
    return wait_until([&] { return row(r).rfind(start, 0) == 0; });
  }
  // The door's exit status, once it has ended; -1 if it does not.
  int wait_for_exit() const {
    int status = -1;
    wait_until([&] {
      std::string text = text_of(dir_ / "exit");
      if (text.empty()) return false;
      status = std::atoi(text.c_str());
      return true;
    });
    return status;
  }

private:
  std::filesystem::path dir_;
  std::string socket_;
};

}  // namespace valtren::console_e2e
