// Display files by base name, colour version first; shown in pieces of at
// most 254 characters so codes and macros in them act as in prompt lines.
#include "door/display_files.h"

#include <optional>

#include "door/call_devices.h"
#include "door/call_guards.h"
#include "door/caller_output.h"
#include "door/door_texts.h"
#include "platform/files.h"

namespace valtren {

std::vector<std::string> display_file_names(const std::string& base_name, bool ansi_mode,
                                            bool shared_open_ok) {
  if (!ansi_mode) return {base_name};
  if (!shared_open_ok) return {base_name + "G"};
  return {base_name + "G", base_name};
}

FileResult<std::string> read_display_file(const DoorTexts& texts, const std::string& name) {
  return read_dos_file_text(dos_path_in_dir(texts.work_dir, name));
}

void show_display_file(CallDevices& io, CallFigures& figures, const DoorTexts& texts,
                       const std::string& base_name) {
  new_line(io, figures);
  new_line(io, figures);
  std::string tried;
  std::optional<std::string> text;
  for (const std::string& name : display_file_names(base_name, io.ansi_mode, texts.shared_open_ok)) {
    tried = name;
    auto read = read_display_file(texts, name);
    if (!read) continue;
    text = std::move(*read);
    break;
  }
  if (!text) {
    sayf(io, "@X0FNotify Sysop @X0E[%s] @X0FFile is Missing?", tried.c_str());
    new_line(io, figures);
    return;
  }
  constexpr std::size_t piece_size = 254;
  std::string_view rest(*text);
  while (!rest.empty()) {
    std::size_t take = std::min(piece_size, rest.size());
    std::size_t line_end = rest.find('\n');
    if (line_end != std::string_view::npos && line_end + 1 < take) take = line_end + 1;
    // A piece was a C text: a zero byte ended what was shown of it.
    std::string_view piece = rest.substr(0, take);
    say(io, piece.substr(0, piece.find('\0')));
    rest.remove_prefix(take);
  }
}

}  // namespace valtren
