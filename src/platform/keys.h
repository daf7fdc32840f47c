// The sysop's keys as 16-bit BIOS key words: scan code in the high byte,
// character in the low byte (0 for extended keys).
#pragma once
#include <cstdint>

namespace valtren::keys {

constexpr uint16_t f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00, f5 = 0x3F00,
                   f6 = 0x4000, f7 = 0x4100, f8 = 0x4200, f9 = 0x4300, f10 = 0x4400;
constexpr uint16_t alt_f1 = 0x6800, alt_f2 = 0x6900, alt_f3 = 0x6A00, alt_f4 = 0x6B00,
                   alt_f5 = 0x6C00, alt_f6 = 0x6D00, alt_f7 = 0x6E00, alt_f8 = 0x6F00,
                   alt_f9 = 0x7000, alt_f10 = 0x7100;
constexpr uint16_t alt_x = 0x2D00, alt_n = 0x3100, alt_h = 0x2300, alt_f = 0x2100,
                   alt_t = 0x1400, alt_b = 0x3000;
constexpr uint16_t enter = 0x1C0D, esc = 0x011B, tab = 0x0F09, shift_tab = 0x0F00,
                   backspace = 0x0E08;
constexpr uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00,
                   home = 0x4700, end = 0x4F00, pgup = 0x4900, pgdn = 0x5100,
                   ctrl_pgup = 0x8400, ctrl_pgdn = 0x7600, ins = 0x5200, del = 0x5300;

constexpr uint8_t character(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }
constexpr uint8_t scan_code(uint16_t key) { return static_cast<uint8_t>(key >> 8); }

}  // namespace valtren::keys
