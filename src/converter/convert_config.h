// Turns VALTREN.CFG of the older 15-row layout into the current 255-row
// layout in place. Only a file that can be the older layout is converted.
#pragma once
#include <filesystem>
#include <string>

#include "records/config_record.h"

namespace valtren {

// The current record made from an old one: rows 0 to 14 copied, rows 15 to
// 254 level 0 with limits 0, the host directory copied up to its terminating
// zero (all 33 characters when it has none) and the rest of the field 0.
ConfigRecord convert_old_config(const OldConfigRecord& old);

// What the run ends with: the message for standard output (no line end;
// empty on success), the system's reason for standard error (the file, the
// step and the error; empty when there is none) and the exit status.
struct ConvertOutcome {
  std::string message;
  int status = 0;
  std::string reason;
};

inline constexpr const char* not_found_message =
    "Sorry, VALTREN.CFG not found.  Nothing to Update";
inline constexpr const char* cannot_create_message =
    "Sorry, cannot create VALTREN.CFG.  Check your HD for something!";
inline constexpr const char* already_current_message =
    "Sorry, VALTREN.CFG is already in the current layout.  Nothing to Update";
inline constexpr const char* not_old_layout_message =
    "Sorry, VALTREN.CFG is not an older configuration file.  Nothing to Update";

// Removes what killed conversions left behind, then converts the file at
// `path` and replaces it atomically. A file of 3409
// bytes (already converted) or of any other size above 228 bytes is left as
// it is, with status 1; a shorter file reads as the older layout padded
// with zeros.
ConvertOutcome convert_config(const std::filesystem::path& path);

}  // namespace valtren
