// The converter's work: read the old record, build the new one, replace the
// file. Kept out of main so it runs in process in tests.
#include "converter/convert_config.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace valtren {

ConfigRecord convert_old_config(const OldConfigRecord& old) {
  ConfigRecord fresh;
  for (int i = 0; i < OldConfigRecord::rows; ++i) {
    fresh.security_levels[i] = old.security_levels[i];
    fresh.max_minutes_per_day[i] = old.max_minutes_per_day[i];
    fresh.max_minutes_to_store[i] = old.max_minutes_to_store[i];
    fresh.max_bytes_per_day[i] = old.max_bytes_per_day[i];
    fresh.max_bytes_to_store[i] = old.max_bytes_to_store[i];
  }
  // An old directory without its terminating zero is taken as all 33
  // characters; the new field is long enough to end it with a zero.
  std::size_t length = strnlen(old.pcboard_dir.data(), OldConfigRecord::dir_size);
  std::copy_n(old.pcboard_dir.begin(), length, fresh.pcboard_dir.begin());
  return fresh;
}

ConvertOutcome convert_config(const std::filesystem::path& path) {
  remove_replace_leftovers(path);
  // One byte more than the current layout is enough to tell the sizes apart.
  auto bytes = read_bytes_at(path, 0, ConfigRecord::size + 1);
  if (!bytes)
    return {not_found_message, 1,
            path.string() + ": reading: " + std::strerror(bytes.error().code)};
  // The layout is told by the size alone, so anything longer than the old
  // record is not read as one: that would scramble a converted file.
  if (bytes->size() == ConfigRecord::size) return {already_current_message, 1, ""};
  if (bytes->size() > OldConfigRecord::size) return {not_old_layout_message, 1, ""};

  ConfigBytes fresh = store_config_record(convert_old_config(load_old_config_record(*bytes)));
  if (FileStatus written = replace_file(path, fresh); !written)
    return {cannot_create_message, 1, written.error->text};
  return {"", 0, ""};
}

}  // namespace valtren
