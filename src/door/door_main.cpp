// Start-up in its fixed order, the refusals, then the menu: one call of the
// door from the host's command line to its exit status.
#include "door/door_main.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "door/bank_services.h"
#include "door/call_guards.h"
#include "door/caller_output.h"
#include "door/display_files.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "door/host_files.h"
#include "door/main_menu.h"
#include "door/prompt_text.h"
#include "door/status_lines.h"
#include "platform/cell_screen.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "records/ascii_case.h"
#include "records/little_endian.h"

namespace valtren {
namespace {

// A language extension may become part of a file name only when it cannot
// name another directory or carry anything but a plain name part.
bool safe_name_part(std::string_view text) {
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::filesystem::path> existing_in_work_dir(const DoorState& state,
                                                          const std::string& name) {
  auto path = resolve_in_dir(state.work_dir, name);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
  return *path;
}

void say_missing_valtext(DoorState& state) {
  new_line(state);
  new_line(state);
  say(state, "@X0ENotify Sysop that his @X0FVALTEXT @X0Efile is missing!");
  new_line(state);
  say(state, "Before the Door can work, he needs to have this file!");
  new_line(state);
  pause_prompt(state);
  return_to_host(state);
}

void say_missing_config(DoorState& state) {
  new_line(state);
  new_line(state);
  say(state, "@X0C@FIRST@, @X0ENotify Sysop that his @X0FVALTREN.CFG @X0Efile is missing!");
  new_line(state);
  say(state, "Before the Door can work, he needs to create this file using");
  new_line(state);
  say(state, "@X0FVALMGR.EXE");
  pause_prompt(state);
  return_to_host(state);
}

int two_digit_number(const DoorState& state, int at) {
  int i = at, end = at + 2, value = 0;
  while (i < end && state.pcboard_sys[i] == ' ') ++i;
  for (; i < end && std::isdigit(state.pcboard_sys[i]); ++i) value = value * 10 + (state.pcboard_sys[i] - '0');
  return value;
}

}  // namespace

void probe_shared_open(DoorState& state) {
  state.shared_open_ok = valtren::probe_shared_open(std::filesystem::path(state.work_dir));
}

std::string host_dir_from_argument(const std::string& argument) {
  if (argument.empty()) return "\\";
  char last = argument.back();
  if (last == '\\' || last == '/') return argument;
  // A DOS-style directory gets the DOS separator; a Linux one its own.
  bool dos_style = argument.find('\\') != std::string::npos ||
                   (argument.size() >= 2 && argument[1] == ':' && std::isalpha(static_cast<unsigned char>(argument[0])));
  return argument + (dos_style ? '\\' : '/');
}

void init_console(DoorState& state, const std::string& second_argument) {
  state.work_attr = 0x07;
  state.shell_notice_attr = (!state.terminal || state.terminal->has_colors()) ? 0x0C : 0x0F;
  state.screen.set_attribute(state.work_attr);
  state.video_via_bios = true;
  if (same_ignoring_case(second_argument, "YES")) {
    state.video_via_bios = true;
  } else if (same_ignoring_case(second_argument, "NO")) {
    state.video_via_bios = false;
  } else {
    state.screen.clear_window();
    local_notice(state, "Sysop, You aren't Configured Right for Loading the Door\n");
    end_call(state, 0);
  }
  read_host_files(state);
  parse_pcboard_sys(state);
  draw_status_lines(state);
  open_port(state);
}

std::string prompt_text_name_with_extension(const DoorState& state) {
  const char* p = reinterpret_cast<const char*>(state.pcboard_sys.data()) + pcboard_offsets::language;
  std::string extension(p, strnlen(p, 4));
  if (!safe_name_part(extension)) return "VALTEXT";
  return "VALTEXT" + extension;
}

bool load_prompt_text(DoorState& state) {
  auto path = existing_in_work_dir(state, prompt_text_name_with_extension(state));
  if (!path) path = existing_in_work_dir(state, "VALTEXT");
  if (!path) return false;
  auto text = read_dos_text(*path);
  if (!text) return false;
  load_prompt_lines(state, *text);
  return true;
}

int16_t event_minute_of(const DoorState& state) {
  int hours = two_digit_number(state, pcboard_offsets::event_time);
  int minutes = two_digit_number(state, pcboard_offsets::event_time + 3);
  return static_cast<int16_t>(60 * hours + minutes);
}

bool read_config(DoorState& state) {
  auto path = resolve_in_dir(state.work_dir, "VALTREN.CFG");
  if (!path) return false;
  auto bytes = read_bytes_at(*path, 0, ConfigRecord::size);
  if (!bytes) return false;
  state.config = load_config_record(*bytes);
  return true;
}

uint16_t find_level_row(const DoorState& state) {
  auto level = static_cast<uint16_t>(le::get_i16(state.users_record, users_offsets::security_level));
  for (int i = 0; i < ConfigRecord::rows; ++i)
    if (state.config.security_levels[i] == level) return static_cast<uint16_t>(i);
  return 255;
}

void door_main(DoorState& state, const std::vector<std::string>& args) {
  probe_shared_open(state);
  state.host_dir = host_dir_from_argument(args.size() > 0 ? args[0] : std::string());
  // A missing second argument is refused like a wrong one.
  init_console(state, args.size() > 1 ? args[1] : std::string());
  if (!load_prompt_text(state)) say_missing_valtext(state);
  clear_screen(state);
  new_line(state);
  new_line(state);
  show_display_file(state, "WELCOME");
  new_line(state);
  new_line(state);
  pause_prompt(state);
  state.event_minute = event_minute_of(state);
  if (!read_config(state)) say_missing_config(state);
  state.level_row = find_level_row(state);
  read_bank_record(state);
  if (state.bank.no_access != 0) {
    show_display_file(state, "LOCKOUT");
    pause_prompt(state);
    return_to_host(state);
  }
  if (state.level_row == 255) {
    show_display_file(state, "LVLMIS");
    pause_prompt(state);
    return_to_host(state);
  }
  check_time_limit(state);
  run_main_menu(state);
  return_to_host(state);
}

int run_door(DoorState& state, const std::vector<std::string>& args) {
  try {
    door_main(state, args);
  } catch (const CallEnded& ended) {
    // end_call closed the port; the sysop sees the last screen.
    if (state.terminal && !state.terminal->suspended()) state.terminal->draw(state.screen);
    return ended.status;
  }
}

}  // namespace valtren
