// A private tmux server with one 80x25 pane running the pane program, for
// tests that look at the real terminal output and send real key sequences.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tmux_session.h"

namespace valtren::test {

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TmuxPane {
public:
  static bool available() { return tmux_test::TmuxSession::available(); }

  TmuxPane() : tmux_("valtren-terminal") {
    char pattern[] = "/tmp/valtren-terminal-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::ofstream(dir_ / "tmux.conf")
        << "set -g status off\n"
           "set -g default-terminal tmux-256color\n"
           "set-hook -g alert-bell \"run-shell 'touch " << (dir_ / "bell").string() << "'\"\n";
  }

  ~TmuxPane() {
    tmux_.kill();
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
    auto started = tmux_.start({"sh", (dir_ / "run.sh").string()}, {}, dir_ / "tmux.conf");
    ASSERT_EQ(started.status, 0) << started.output;
  }

  std::string capture(bool escapes = false) const { return tmux_.capture(escapes); }
  void send(const std::string& key) const { tmux_.send_keys({key}); }
  std::string display(const std::string& format) const {
    return tmux_.tmux({"display-message", "-p", format}).output;
  }

  static bool wait_until(const std::function<bool()>& ready) {
    return tmux_test::TmuxSession::wait_until(ready);
  }
  bool wait_for_text(const std::string& text) const { return tmux_.wait_for_text(text); }

  std::string dump_path() const { return (dir_ / "screen").string(); }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

private:
  static std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe"); }

  std::filesystem::path dir_;
  tmux_test::TmuxSession tmux_;
};

}  // namespace valtren::test
