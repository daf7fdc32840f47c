// The sysop's local keyboard as the programs see it: BIOS key words, tested
// without blocking, plus a descriptor to poll so that waiting never spins.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>

namespace valtren {

class LocalKeyboard {
public:
  virtual ~LocalKeyboard() = default;
  // True when read_key() would return a key at once.
  virtual bool key_waiting() = 0;
  // The next key word, or 0 when none is waiting. Never blocks.
  virtual uint16_t read_key() = 0;
  // A descriptor that becomes readable when keys may be waiting; -1 if none.
  virtual int wait_fd() const = 0;
  // The key read_key() would return, left waiting; nothing when no key is
  // waiting or the keyboard cannot tell without taking it.
  virtual std::optional<uint16_t> peek_key() { return std::nullopt; }
};

// A keyboard fed by tests (or by nothing, for a door without a console).
class ScriptedKeyboard : public LocalKeyboard {
public:
  void push(uint16_t key) { keys_.push_back(key); }
  bool key_waiting() override { return !keys_.empty(); }
  uint16_t read_key() override {
    if (keys_.empty()) return 0;
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  int wait_fd() const override { return -1; }
  std::optional<uint16_t> peek_key() override {
    if (keys_.empty()) return std::nullopt;
    return keys_.front();
  }

private:
  std::deque<uint16_t> keys_;
};

}  // namespace valtren
