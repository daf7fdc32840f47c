// VALTREN.CFG: the sysop's 255 rows of security level and four limits, and
// the host directory. The layout is told by the file's size alone.
//
//   offset  size  field
//        0   255  security_levels       255 x u8
//      255   510  max_minutes_per_day   255 x i16, minutes
//      765   510  max_minutes_to_store  255 x i16, minutes
//     1275  1020  max_bytes_per_day     255 x i32, bytes
//     2295  1020  max_bytes_to_store    255 x i32, bytes
//     3315    94  pcboard_dir           zero-terminated text
//
// The older 15-row layout (OldConfigRecord, 228 bytes) has the same tables
// at 0, 15, 45, 75, 135 and a 33-byte pcboard_dir at 195.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace valtren {

struct ConfigRecord {
  static constexpr std::size_t size = 3409;
  static constexpr int rows = 255;
  static constexpr std::size_t dir_size = 94;

  std::array<uint8_t, rows> security_levels{};
  std::array<int16_t, rows> max_minutes_per_day{};
  std::array<int16_t, rows> max_minutes_to_store{};
  std::array<int32_t, rows> max_bytes_per_day{};
  std::array<int32_t, rows> max_bytes_to_store{};
  std::array<char, dir_size> pcboard_dir{};
};

struct OldConfigRecord {
  static constexpr std::size_t size = 228;
  static constexpr int rows = 15;
  static constexpr std::size_t dir_size = 33;

  std::array<uint8_t, rows> security_levels{};
  std::array<int16_t, rows> max_minutes_per_day{};
  std::array<int16_t, rows> max_minutes_to_store{};
  std::array<int32_t, rows> max_bytes_per_day{};
  std::array<int32_t, rows> max_bytes_to_store{};
  std::array<char, dir_size> pcboard_dir{};
};

namespace config_offsets {
constexpr std::size_t security_levels = 0;
constexpr std::size_t max_minutes_per_day = 255;
constexpr std::size_t max_minutes_to_store = 765;
constexpr std::size_t max_bytes_per_day = 1275;
constexpr std::size_t max_bytes_to_store = 2295;
constexpr std::size_t pcboard_dir = 3315;
static_assert(pcboard_dir + ConfigRecord::dir_size == ConfigRecord::size);
}  // namespace config_offsets

namespace old_config_offsets {
constexpr std::size_t security_levels = 0;
constexpr std::size_t max_minutes_per_day = 15;
constexpr std::size_t max_minutes_to_store = 45;
constexpr std::size_t max_bytes_per_day = 75;
constexpr std::size_t max_bytes_to_store = 135;
constexpr std::size_t pcboard_dir = 195;
static_assert(pcboard_dir + OldConfigRecord::dir_size == OldConfigRecord::size);
}  // namespace old_config_offsets

using ConfigBytes = std::array<uint8_t, ConfigRecord::size>;

// A shorter buffer is taken as the start of a record; the rest reads as zero.
ConfigRecord load_config_record(std::span<const uint8_t> bytes);
ConfigBytes store_config_record(const ConfigRecord& config);

OldConfigRecord load_old_config_record(std::span<const uint8_t> bytes);

// What the manager starts from when there is no file: every row level 0 with
// limits 0, and the host directory "C:\PCB\".
ConfigRecord default_config_record();

// The first row whose level is `level`, or -1 when the level is not configured.
int find_config_row(const ConfigRecord& config, int level);

// pcboard_dir up to its terminating zero (the whole field when there is none).
std::string pcboard_dir_text(const ConfigRecord& config);

}  // namespace valtren
