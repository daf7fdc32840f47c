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
namespace {

std::optional<std::string> read_display_text(const DoorTexts& texts, const std::string& name) {
  auto path = resolve_in_dir(texts.work_dir, name);
  if (!path) return std::nullopt;
  auto text = read_dos_text(*path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

void show_display_file(CallDevices& io, CallFigures& figures, const DoorTexts& texts,
                       const std::string& base_name) {
  std::string name = io.ansi_mode ? base_name + "G" : base_name;
  new_line(io, figures);
  new_line(io, figures);
  std::string tried = name;
  auto text = read_display_text(texts, name);
  if (!text && texts.shared_open_ok) {
    tried = base_name;
    text = read_display_text(texts, base_name);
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
