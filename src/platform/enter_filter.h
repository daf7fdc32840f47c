// What the caller types, made uniform across terminals: CR LF, CR NUL and a
// lone LF are one Enter (CR), DEL is Backspace, NUL is no key at all.
#pragma once
#include <cstdint>
#include <string>

namespace valtren {

class EnterFilter {
public:
  // Appends what `byte` stands for (maybe nothing) to `out`. An LF or NUL
  // right after a CR is swallowed even when a purge of the caller's input
  // came between them, so the tail of a purged Enter never makes another.
  void feed(uint8_t byte, std::string& out);

private:
  bool after_cr_ = false;
};

}  // namespace valtren
