// Field descriptors of the fixed records we share with the host: each field's
// offset, width and kind named once in its record's table, and typed
// load/store over byte spans that take a descriptor instead of an offset.
//
// Kinds:
//   NumberField<T>  little-endian integer of sizeof(T) bytes (u8 .. i32)
//   BlankText       text filling its width, blank-padded, no terminator
//   ZeroText        text ending at its first zero byte, or at the width
//   DateField       a 9-byte date text "MM-DD-YY" and its zero
//   RawBytes        bytes carried through as they are (the host's own)
//   ArrayField<T,N> N integers of type T one after the other
//
// Every table ends with a list of its fields' places and a static_assert that
// they tile the record: in order, no gap, no overlap, sizes adding up.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "records/date_text.h"
#include "records/little_endian.h"

namespace valtren {

// Where a field lies inside its record.
struct FieldPlace {
  std::size_t offset = 0;
  std::size_t width = 0;
  constexpr std::size_t end() const { return offset + width; }
};

template <typename T>
struct NumberField {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
  using value_type = T;
  static constexpr std::size_t width = sizeof(T);
  std::size_t offset = 0;
  constexpr FieldPlace place() const { return {offset, width}; }
};

using U8Field = NumberField<uint8_t>;
using I16Field = NumberField<int16_t>;
using U16Field = NumberField<uint16_t>;
using I32Field = NumberField<int32_t>;
using U32Field = NumberField<uint32_t>;

struct BlankText {
  std::size_t offset = 0;
  std::size_t width = 0;
  constexpr FieldPlace place() const { return {offset, width}; }
};

struct ZeroText {
  std::size_t offset = 0;
  std::size_t width = 0;
  constexpr FieldPlace place() const { return {offset, width}; }
};

struct DateField {
  static constexpr std::size_t width = std::tuple_size_v<DateText>;
  std::size_t offset = 0;
  constexpr FieldPlace place() const { return {offset, width}; }
};

struct RawBytes {
  std::size_t offset = 0;
  std::size_t width = 0;
  constexpr FieldPlace place() const { return {offset, width}; }
};

template <typename T, std::size_t N>
struct ArrayField {
  using element_type = T;
  static constexpr std::size_t count = N;
  static constexpr std::size_t width = N * sizeof(T);
  std::size_t offset = 0;
  constexpr NumberField<T> operator[](std::size_t i) const { return {offset + i * sizeof(T)}; }
  constexpr FieldPlace place() const { return {offset, width}; }
};

// True when `fields`, in order, cover [0, size) exactly once each.
template <std::size_t N>
constexpr bool fields_tile(const std::array<FieldPlace, N>& fields, std::size_t size) {
  std::size_t at = 0;
  for (const FieldPlace& f : fields) {
    if (f.offset != at || f.width == 0) return false;
    at = f.end();
  }
  return at == size;
}

// ---- load and store --------------------------------------------------------

template <typename T>
T load(std::span<const uint8_t> b, NumberField<T> f) {
  if constexpr (sizeof(T) == 1) {
    return static_cast<T>(b[f.offset]);
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(le::get_u16(b, f.offset));
  } else {
    return static_cast<T>(le::get_u32(b, f.offset));
  }
}

template <typename T>
void store(std::span<uint8_t> b, NumberField<T> f, std::type_identity_t<T> v) {
  if constexpr (sizeof(T) == 1) {
    b[f.offset] = static_cast<uint8_t>(v);
  } else if constexpr (sizeof(T) == 2) {
    le::put_u16(b, f.offset, static_cast<uint16_t>(v));
  } else {
    le::put_u32(b, f.offset, static_cast<uint32_t>(v));
  }
}

// The field's bytes as characters.
inline std::string_view field_chars(std::span<const uint8_t> b, FieldPlace f) {
  const auto bytes = b.subspan(f.offset, f.width);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

namespace record_field_detail {
inline void put_padded(std::span<uint8_t> b, FieldPlace f, std::string_view text, uint8_t pad) {
  const auto into = b.subspan(f.offset, f.width);
  const std::size_t n = std::min(text.size(), into.size());
  std::memcpy(into.data(), text.data(), n);
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(n), into.end(), pad);
}
}  // namespace record_field_detail

// All `width` characters, blanks included.
inline std::string load(std::span<const uint8_t> b, BlankText f) {
  return std::string(field_chars(b, f.place()));
}

// `text` cut to the width, the rest blanks.
inline void store(std::span<uint8_t> b, BlankText f, std::string_view text) {
  record_field_detail::put_padded(b, f.place(), text, ' ');
}

// The characters up to the first zero (all of them when there is none).
inline std::string load(std::span<const uint8_t> b, ZeroText f) {
  const std::string_view all = field_chars(b, f.place());
  return std::string(all.substr(0, all.find('\0')));
}

// `text` cut to the width, the rest of the field zero: a shorter text leaves
// nothing of a longer one behind. A text of the full width has no zero.
inline void store(std::span<uint8_t> b, ZeroText f, std::string_view text) {
  record_field_detail::put_padded(b, f.place(), text, 0);
}

inline DateText load(std::span<const uint8_t> b, DateField f) {
  DateText d{};
  std::memcpy(d.data(), b.data() + f.offset, d.size());
  return d;
}

inline void store(std::span<uint8_t> b, DateField f, const DateText& d) {
  std::memcpy(b.subspan(f.offset, f.width).data(), d.data(), d.size());
}

inline std::span<const uint8_t> load(std::span<const uint8_t> b, RawBytes f) {
  return b.subspan(f.offset, f.width);
}

// `bytes` cut to the width, the rest zero.
inline void store(std::span<uint8_t> b, RawBytes f, std::span<const uint8_t> bytes) {
  const auto into = b.subspan(f.offset, f.width);
  const std::size_t n = std::min(bytes.size(), into.size());
  std::copy_n(bytes.begin(), n, into.begin());
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(n), into.end(), uint8_t{0});
}

}  // namespace valtren
