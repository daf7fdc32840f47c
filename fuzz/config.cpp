// VALTREN.CFG in both layouts: the current record is taken and written back
// byte for byte; the older one is converted into rows 0-14 of a new record.
#include <algorithm>
#include <array>
#include <cstring>

#include "converter/convert_config.h"
#include "fuzz_check.h"
#include "records/config_record.h"

using namespace valtren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);

  // Current layout: a shorter file reads as the start of a record (the rest
  // zero), a longer one is cut; either way every byte goes back as read.
  ConfigRecord config = load_config_record(bytes);
  ConfigBytes stored = store_config_record(config);
  ConfigBytes expected{};
  std::copy_n(bytes.begin(), std::min(size, expected.size()), expected.begin());
  FUZZ_CHECK(stored == expected);

  int level = size > 0 ? data[0] : 0;
  int row = find_config_row(config, level);
  if (row >= 0) {
    const auto found = static_cast<std::size_t>(row);
    FUZZ_CHECK(row < ConfigRecord::rows && config.security_levels[found] == level);
    for (std::size_t i = 0; i < found; ++i) FUZZ_CHECK(config.security_levels[i] != level);
  }
  FUZZ_CHECK(pcboard_dir_text(config).size() <= ConfigRecord::dir_size);

  // Older layout through the converter.
  OldConfigRecord old = load_old_config_record(bytes);
  ConfigRecord fresh = convert_old_config(old);
  for (std::size_t i = 0; i < ConfigRecord::rows; ++i) {
    bool kept = i < OldConfigRecord::rows;
    FUZZ_CHECK(fresh.security_levels[i] == (kept ? old.security_levels[i] : 0));
    FUZZ_CHECK(fresh.max_bytes_to_store[i] == (kept ? old.max_bytes_to_store[i] : 0));
  }
  std::string dir = pcboard_dir_text(fresh);
  FUZZ_CHECK(dir.size() <= OldConfigRecord::dir_size);
  FUZZ_CHECK(std::memcmp(dir.data(), old.pcboard_dir.data(), dir.size()) == 0);
  FUZZ_CHECK(std::all_of(fresh.pcboard_dir.begin() + static_cast<std::ptrdiff_t>(dir.size()),
                         fresh.pcboard_dir.end(), [](char c) { return c == 0; }));
  (void)store_config_record(fresh);
  return 0;
}
