// What the caller types, made uniform across terminals: CR LF, CR NUL and a
// lone LF are one Enter (CR), DEL is Backspace, NUL is no key at all.
#pragma once
#include <cstdint>
#include <string>

namespace valtren {

class EnterFilter {
public:
  // Appends what `byte` stands for (maybe nothing) to `out`.
  void feed(uint8_t byte, std::string& out);
  // Forgets nothing that matters for the next byte: an LF or NUL right after
  // a CR is still swallowed, so a purge between them does not make an Enter.
private:
  bool after_cr_ = false;
};

}  // namespace valtren
