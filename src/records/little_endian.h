// Little-endian fields read and written by copying bytes, never by casting a
// pointer onto a buffer: the host's files are packed and unaligned.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace valtren::le {

// Each reader and writer indexes the span without a check, so `at` plus the field's width must lie
// inside it.
inline uint8_t get_u8(std::span<const uint8_t> b, std::size_t at) { return b[at]; }

inline int16_t get_i16(std::span<const uint8_t> b, std::size_t at) {
  // The conversion to int16_t wraps, so the bytes FF FF read as -1 and the bytes 34 12 read as
  // 0x1234.
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

inline uint16_t get_u16(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline int32_t get_i32(std::span<const uint8_t> b, std::size_t at) {
  // Each byte is widened to uint32_t before its shift, so a top byte of 0x80 gives 0x80000000
  // without overflowing int, and INT32_MIN after the cast.
  return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                              uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

inline uint32_t get_u32(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint32_t>(get_i32(b, at));
}

inline void put_u8(std::span<uint8_t> b, std::size_t at, uint8_t v) { b[at] = v; }

inline void put_i16(std::span<uint8_t> b, std::size_t at, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  b[at] = static_cast<uint8_t>(u & 0xFF);
  b[at + 1] = static_cast<uint8_t>(u >> 8);
}

inline void put_u16(std::span<uint8_t> b, std::size_t at, uint16_t v) {
  put_i16(b, at, static_cast<int16_t>(v));
}

inline void put_i32(std::span<uint8_t> b, std::size_t at, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  // The lowest byte goes first: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[at + i] = (u >> (8 * i)) & 0xFF;
}

inline void put_u32(std::span<uint8_t> b, std::size_t at, uint32_t v) {
  put_i32(b, at, static_cast<int32_t>(v));
}

}  // namespace valtren::le
