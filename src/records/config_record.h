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

#include "records/record_field.h"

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

// Both layouts hold the same five tables of `Rows` rows and the directory.
template <int Rows, std::size_t DirSize>
struct ConfigLayout {
  static constexpr auto rows = static_cast<std::size_t>(Rows);
  ArrayField<uint8_t, rows> security_levels;
  ArrayField<int16_t, rows> max_minutes_per_day;
  ArrayField<int16_t, rows> max_minutes_to_store;
  ArrayField<int32_t, rows> max_bytes_per_day;
  ArrayField<int32_t, rows> max_bytes_to_store;
  // Zero-terminated; the bytes after the zero are carried through as read.
  ZeroText pcboard_dir;

  constexpr std::array<FieldPlace, 6> layout() const {
    return {security_levels.place(),   max_minutes_per_day.place(), max_minutes_to_store.place(),
            max_bytes_per_day.place(), max_bytes_to_store.place(),  pcboard_dir.place()};
  }
};

inline constexpr ConfigLayout<ConfigRecord::rows, ConfigRecord::dir_size> config_fields{
    {0}, {255}, {765}, {1275}, {2295}, {3315, ConfigRecord::dir_size}};
static_assert(fields_tile(config_fields.layout(), ConfigRecord::size));

inline constexpr ConfigLayout<OldConfigRecord::rows, OldConfigRecord::dir_size> old_config_fields{
    {0}, {15}, {45}, {75}, {135}, {195, OldConfigRecord::dir_size}};
static_assert(fields_tile(old_config_fields.layout(), OldConfigRecord::size));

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
