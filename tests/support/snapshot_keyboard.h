// A scripted keyboard that can also take pictures: a snapshot step in the
// script copies the screen at the moment the program asks for its next key,
// so a test sees a screen while it is still open.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell_screen.h"
#include "platform/keyboard.h"

namespace valtren::testing {

class SnapshotKeyboard : public LocalKeyboard {
public:
  explicit SnapshotKeyboard(const CellScreen& screen) : screen_(screen) {}

  SnapshotKeyboard& key(uint16_t k) {
    steps_.push_back({k, false});
    return *this;
  }
  SnapshotKeyboard& keys(std::initializer_list<uint16_t> ks) {
    for (uint16_t k : ks) key(k);
    return *this;
  }
  SnapshotKeyboard& repeat(uint16_t k, int times) {
    for (int i = 0; i < times; ++i) key(k);
    return *this;
  }
  // Each character as the key word a PC keyboard gives for it.
  SnapshotKeyboard& type(std::string_view text) {
    for (char c : text) key(static_cast<uint8_t>(c));
    return *this;
  }
  SnapshotKeyboard& snapshot() {
    steps_.push_back({0, true});
    return *this;
  }

  bool key_waiting() override {
    take_snapshots();
    return !steps_.empty();
  }
  uint16_t read_key() override {
    take_snapshots();
    if (steps_.empty()) return 0;
    uint16_t k = steps_.front().key;
    steps_.pop_front();
    return k;
  }
  int wait_fd() const override { return -1; }

  struct Shot {
    std::vector<std::string> rows;  // CellScreen::row_text() of each row
    std::vector<Cell> cells;        // row by row
    uint64_t bells = 0;
    const std::string& row(int r) const { return rows[std::size_t(r)]; }
    uint8_t attr(int r, int c) const { return cells[std::size_t(r * CellScreen::cols + c)].attr; }
    // `n` CP437 characters of row `r` from column `c`.
    std::string chars(int r, int c, int n) const {
      std::string out;
      for (int i = 0; i < n; ++i) out += char(cells[std::size_t(r * CellScreen::cols + c + i)].ch);
      return out;
    }
  };
  const std::vector<Shot>& shots() const { return shots_; }
  bool done() const { return steps_.empty(); }

private:
  struct Step {
    uint16_t key;
    bool snapshot;
  };
  void take_snapshots() {
    while (!steps_.empty() && steps_.front().snapshot) {
      Shot shot;
      for (int r = 0; r < CellScreen::rows; ++r) {
        shot.rows.push_back(screen_.row_text(r));
        for (int c = 0; c < CellScreen::cols; ++c) shot.cells.push_back(screen_.cell(r, c));
      }
      shot.bells = screen_.bell_count();
      shots_.push_back(std::move(shot));
      steps_.pop_front();
    }
  }

  const CellScreen& screen_;
  std::deque<Step> steps_;
  std::vector<Shot> shots_;
};

}  // namespace valtren::testing
