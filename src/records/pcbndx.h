// PCBNDX.<letter>, the host's user-name index: a run of 27-byte entries with
// no header, ascending by the name's 25 bytes compared as unsigned values.
//
//   offset size field          kind
//        0    2 record_number  u16, the user's 1-based record
//        2   25 index_name     text, upper case, blank-padded
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "records/record_field.h"

namespace valtren::pcbndx {

inline constexpr std::size_t size = 27;
inline constexpr U16Field record_number{0};
inline constexpr BlankText index_name{2, 25};

inline constexpr std::array layout = {record_number.place(), index_name.place()};
static_assert(fields_tile(layout, size));

// Where entry `i` (from 0) starts.
constexpr uint64_t entry_offset(uint64_t i) { return i * size; }

}  // namespace valtren::pcbndx
