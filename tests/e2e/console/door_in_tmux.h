// The door in local mode on a sample board, inside a private tmux server
// (80x25), so tests press real function keys and read the real screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace valtren::console_e2e {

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
  static bool tmux_available() { return tmux_test::TmuxSession::available(); }

  DoorInTmux() : tmux_("valtren-console") {
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\n"
                                         "set -g default-terminal tmux-256color\n";
  }

  std::filesystem::path board() const { return dir_ / "board"; }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  bool make_board() {
    testing::ProgramRun run;
    run.program = VALTREN_BIN_DIR "/tools/valtren-sample";
    run.args = {board().string()};
    return testing::run_program(run).status == 0;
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
    auto started = tmux_.start({"env", "TERM=tmux-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                "sh", (dir_ / "run.sh").string()},
                               {}, dir_ / "tmux.conf");
    ASSERT_EQ(started.status, 0) << started.output;
  }

  std::string screen() const { return tmux_.capture(); }
  std::string row(int r) const {
    std::istringstream lines(screen());
    std::string line;
    for (int i = 0; i <= r && std::getline(lines, line); ++i) {
    }
    return line;
  }
  void press(const std::string& key) const { tmux_.send_keys({key}); }
  void type(const std::string& text) const { tmux_.send_text(text); }

  static bool wait_until(const std::function<bool()>& ready) {
    return tmux_test::TmuxSession::wait_until(ready);
  }
  bool wait_for_text(const std::string& text) const { return tmux_.wait_for_text(text); }
  bool wait_for_row(int r, const std::string& start) const {
    return wait_until([&] { return row(r).rfind(start, 0) == 0; });
  }
  // The door's exit status, once it has ended; -1 if it does not.
  int wait_for_exit() const {
    std::string line = tmux_test::TmuxSession::wait_for_line(dir_ / "exit");
    return line.empty() ? -1 : std::atoi(line.c_str());
  }

private:
  testing::TempDir dir_;  // outlives the server, which is killed first
  tmux_test::TmuxSession tmux_;
};

}  // namespace valtren::console_e2e
