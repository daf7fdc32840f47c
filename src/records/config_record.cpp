#include "records/config_record.h"

#include <algorithm>
#include <cstring>

#include "records/little_endian.h"

namespace valtren {
namespace {

// Reads a record's tables from `b` laid out at the given offsets; shared by
// both layouts, which differ only in row count and offsets.
template <typename Record, typename Offsets>
void load_tables(Record& r, std::span<const uint8_t> b, const Offsets& at) {
  for (int i = 0; i < Record::rows; ++i) {
    r.security_levels[i] = le::get_u8(b, at[0] + i);
    r.max_minutes_per_day[i] = le::get_i16(b, at[1] + 2 * i);
    r.max_minutes_to_store[i] = le::get_i16(b, at[2] + 2 * i);
    r.max_bytes_per_day[i] = le::get_i32(b, at[3] + 4 * i);
    r.max_bytes_to_store[i] = le::get_i32(b, at[4] + 4 * i);
  }
  std::memcpy(r.pcboard_dir.data(), b.data() + at[5], Record::dir_size);
}

template <std::size_t Size>
std::array<uint8_t, Size> padded(std::span<const uint8_t> bytes) {
  std::array<uint8_t, Size> full{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), Size), full.begin());
  return full;
}

}  // namespace

ConfigRecord load_config_record(std::span<const uint8_t> bytes) {
  using namespace config_offsets;
  auto full = padded<ConfigRecord::size>(bytes);
  ConfigRecord r;
  const std::size_t at[] = {security_levels, max_minutes_per_day, max_minutes_to_store,
                            max_bytes_per_day, max_bytes_to_store, pcboard_dir};
  load_tables(r, full, at);
  return r;
}

OldConfigRecord load_old_config_record(std::span<const uint8_t> bytes) {
  using namespace old_config_offsets;
  auto full = padded<OldConfigRecord::size>(bytes);
  OldConfigRecord r;
  const std::size_t at[] = {security_levels, max_minutes_per_day, max_minutes_to_store,
                            max_bytes_per_day, max_bytes_to_store, pcboard_dir};
  load_tables(r, full, at);
  return r;
}

ConfigBytes store_config_record(const ConfigRecord& r) {
  using namespace config_offsets;
  ConfigBytes b{};
  for (int i = 0; i < ConfigRecord::rows; ++i) {
    le::put_u8(b, security_levels + i, r.security_levels[i]);
    le::put_i16(b, max_minutes_per_day + 2 * i, r.max_minutes_per_day[i]);
    le::put_i16(b, max_minutes_to_store + 2 * i, r.max_minutes_to_store[i]);
    le::put_i32(b, max_bytes_per_day + 4 * i, r.max_bytes_per_day[i]);
    le::put_i32(b, max_bytes_to_store + 4 * i, r.max_bytes_to_store[i]);
  }
  std::memcpy(b.data() + pcboard_dir, r.pcboard_dir.data(), ConfigRecord::dir_size);
  return b;
}

ConfigRecord default_config_record() {
  ConfigRecord r;
  constexpr std::string_view dir = "C:\\PCB\\";
  std::copy(dir.begin(), dir.end(), r.pcboard_dir.begin());
  return r;
}

int find_config_row(const ConfigRecord& config, int level) {
  for (int i = 0; i < ConfigRecord::rows; ++i)
    if (config.security_levels[i] == level) return i;
  return -1;
}

std::string pcboard_dir_text(const ConfigRecord& config) {
  const char* d = config.pcboard_dir.data();
  return std::string(d, strnlen(d, config.pcboard_dir.size()));
}

}  // namespace valtren
