// Every typed amount or field becomes a number the same way: leading blanks
// skipped, an optional sign, decimal digits up to the first other character,
// no digits gives 0. The caller stores the result in its field's width with
// a plain cast, without range checks, so 300 in a byte field becomes 44.
#pragma once
#include <cstdint>
#include <string_view>

namespace valtren {

// Wraps modulo 2^64 instead of overflowing, so any cast to a narrower field
// keeps the low bits exactly.
int64_t text_to_number(std::string_view text);

}  // namespace valtren
