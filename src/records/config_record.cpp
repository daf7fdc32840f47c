/*
 * Reads VALTREN.CFG in either layout into its record and writes the 255-row layout back. Each
 * loader first pads the input with zeros to its full layout size. The shared load_tables template
 * then fills the five tables row by row and copies the directory text. Only the 255-row layout has
 * a store function. The helpers find a level's row and give the directory as a string.
 */
#include "records/config_record.h"

#include <algorithm>
#include <cstring>


namespace valtren {
namespace {

// Reads a record's tables from `b` laid out as `fields`; shared by both
// layouts, which differ only in row count and offsets.
template <typename Record, typename Layout>
void load_tables(Record& r, std::span<const uint8_t> b, const Layout& fields) {
  for (std::size_t i = 0; i < Layout::rows; ++i) {
    r.security_levels[i] = load(b, fields.security_levels[i]);
    r.max_minutes_per_day[i] = load(b, fields.max_minutes_per_day[i]);
    r.max_minutes_to_store[i] = load(b, fields.max_minutes_to_store[i]);
    r.max_bytes_per_day[i] = load(b, fields.max_bytes_per_day[i]);
    r.max_bytes_to_store[i] = load(b, fields.max_bytes_to_store[i]);
  }
  const std::string_view dir = field_chars(b, fields.pcboard_dir.place());
  std::copy(dir.begin(), dir.end(), r.pcboard_dir.begin());
}

template <std::size_t Size>
std::array<uint8_t, Size> padded(std::span<const uint8_t> bytes) {
  std::array<uint8_t, Size> full{};
  // A 100-byte buffer for the 228-byte old layout fills bytes 0 to 99 and leaves bytes 100 to 227
  // zero. Bytes past Size are ignored.
  std::copy_n(bytes.begin(), std::min(bytes.size(), Size), full.begin());
  return full;
}

}  // namespace

ConfigRecord load_config_record(std::span<const uint8_t> bytes) {
  auto full = padded<ConfigRecord::size>(bytes);
  ConfigRecord r;
  load_tables(r, full, config_fields);
  return r;
}

OldConfigRecord load_old_config_record(std::span<const uint8_t> bytes) {
  auto full = padded<OldConfigRecord::size>(bytes);
  OldConfigRecord r;
  load_tables(r, full, old_config_fields);
  return r;
}

ConfigBytes store_config_record(const ConfigRecord& r) {
  const auto& fields = config_fields;
  ConfigBytes b{};
  for (std::size_t i = 0; i < fields.rows; ++i) {
    store(b, fields.security_levels[i], r.security_levels[i]);
    store(b, fields.max_minutes_per_day[i], r.max_minutes_per_day[i]);
    store(b, fields.max_minutes_to_store[i], r.max_minutes_to_store[i]);
    store(b, fields.max_bytes_per_day[i], r.max_bytes_per_day[i]);
    store(b, fields.max_bytes_to_store[i], r.max_bytes_to_store[i]);
  }
  // Whole, so the bytes after the directory's zero go back as they came.
  std::copy(r.pcboard_dir.begin(), r.pcboard_dir.end(),
            b.begin() + static_cast<std::ptrdiff_t>(fields.pcboard_dir.offset));
  return b;
}

ConfigRecord default_config_record() {
  ConfigRecord r;
  constexpr std::string_view dir = "C:\\PCB\\";
  // The seven characters land in a zeroed 94-byte array, so the text is zero-terminated and every
  // table stays all zero.
  std::copy(dir.begin(), dir.end(), r.pcboard_dir.begin());
  return r;
}

int find_config_row(const ConfigRecord& config, int level) {
  // The first match wins, so a level repeated in a later row is never found. With a default
  // record, level 0 finds row 0, and a level above 255 never matches a u8 entry.
  for (int i = 0; i < ConfigRecord::rows; ++i)
    if (config.security_levels[i] == level) return i;
  return -1;
}

std::string pcboard_dir_text(const ConfigRecord& config) {
  const char* d = config.pcboard_dir.data();
  // strnlen stops at 94, so a field with no zero yields all 94 characters.
  return std::string(d, strnlen(d, config.pcboard_dir.size()));
}

}  // namespace valtren
