// A window kit over a fresh CellScreen and a scripted keyboard, with helpers
// to type keys and read screen rows, for the manager's unit tests.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/window_kit.h"
#include "platform/cell_screen.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace valtren::testing {

// A scripted keyboard that keeps the screen as it was at every key read, so
// a test can look at what the sysop saw before each key.
class WatchingKeyboard : public ScriptedKeyboard {
public:
  explicit WatchingKeyboard(const CellScreen& screen) : screen_(screen) {}
  uint16_t read_key() override {
    seen.push_back(screen_.text_dump());
    seen_attrs.push_back(screen_.attr_dump());
    seen_cursor.push_back(screen_.cursor_visible());
    return ScriptedKeyboard::read_key();
  }
  std::vector<std::string> seen;        // text dumps
  std::vector<std::string> seen_attrs;  // attribute dumps
  std::vector<bool> seen_cursor;        // whether the cursor showed

private:
  const CellScreen& screen_;
};

// Key words through a pipe, as from the sysop's terminal: the kit has to
// wait for them. At the end of input the keyboard gives up its descriptor
// as the terminal does, or (`keeps_descriptor`) leaves the hang-up to show.
class PipeKeyboard : public LocalKeyboard {
public:
  explicit PipeKeyboard(bool keeps_descriptor = false) : keeps_(keeps_descriptor) {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeKeyboard() override {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void press(uint16_t key) {
    if (::write(fds_[1], &key, sizeof key) != sizeof key) ADD_FAILURE() << "pipe full";
  }
  void end_input() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  bool key_waiting() override {
    if (ready_) return true;
    uint16_t key = 0;
    const ssize_t n = ::read(fds_[0], &key, sizeof key);
    if (n == sizeof key) ready_ = key;
    if (n == 0 && !keeps_) gave_up_ = true;
    return ready_.has_value();
  }
  uint16_t read_key() override {
    if (!key_waiting()) return 0;
    const uint16_t key = *ready_;
    ready_.reset();
    return key;
  }
  int wait_fd() const override { return gave_up_ ? -1 : fds_[0]; }

private:
  int fds_[2];
  bool keeps_;
  bool gave_up_ = false;
  std::optional<uint16_t> ready_;
};

// Row r of a CellScreen text dump.
inline std::string dump_row(const std::string& dump, int r) {
  std::size_t start = 0;
  for (int i = 0; i < r && start != std::string::npos; ++i) {
    start = dump.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return dump.substr(start, dump.find('\n', start) - start);
}

// The attribute of row r, column c in a CellScreen attribute dump.
inline int dump_attr(const std::string& dump, int r, int c) {
  return std::stoi(dump.substr(static_cast<std::size_t>(r) * 161 + c * 2, 2), nullptr, 16);
}

struct KitFixture {
  CellScreen screen;
  WatchingKeyboard keyboard{screen};
  WindowKit kit{screen, keyboard};

  KitFixture() {
    kit.init();
    kit.set_delay_unit(std::chrono::microseconds(0));
  }

  void press(uint16_t key) { keyboard.push(key); }
  // Each character as the key word of a typed character (no scan code).
  void type(std::string_view text) {
    for (char c : text) keyboard.push(static_cast<uint8_t>(c));
  }
  std::string row(int r) const { return screen.row_text(r); }
  // Columns [col, col + len) of a row (CP437 mapped, so count code points).
  std::string cells(int r, int col, int len) const {
    std::string out;
    for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(screen.cell(r, c).ch));
    return out;
  }
  uint8_t attr(int r, int c) const { return screen.cell(r, c).attr; }
};

}  // namespace valtren::testing
