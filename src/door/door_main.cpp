// Start-up in its fixed order, the refusals, then the menu: one call of the
// door from the host's command line to its exit status.
#include "door/door_main.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "door/call_end.h"
#include "door/call_exits.h"
#include "door/call_guards.h"
#include "door/caller_output.h"
#include "door/display_files.h"
#include "door/door_call.h"
#include "door/door_port.h"
#include "door/host_files.h"
#include "door/local_screen.h"
#include "door/main_menu.h"
#include "door/prompt_text.h"
#include "door/status_lines.h"
#include "door/transaction_log.h"
#include "platform/cell_screen.h"
#include "platform/files.h"
#include "platform/open_file.h"
#include "platform/terminal.h"
#include "records/ascii_case.h"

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

// The prompt text `name` when it is a regular file in the work directory.
// Opened without waiting and then asked what it is, so a pipe or device in
// its place holds nothing up; one that cannot be opened counts as there
// when it is a regular file all the same, and its error is the answer.
std::optional<PromptTextFile> prompt_text_in_work_dir(const DoorTexts& texts,
                                                      const std::string& name) {
  DosFileOpen opened = open_dos_path(dos_path_in_dir(texts.work_dir, name),
                                     O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!opened.path) return std::nullopt;
  const std::filesystem::path& path = *opened.path;
  auto failed = [&](int error) {
    return PromptTextFile{name, path, FileError{error, path.string() + ": " + std::strerror(error)}};
  };
  OpenFile& file = opened.file;
  if (!file.ok()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return failed(file.error_code());
  }
  const int64_t length = file.regular_length();
  if (length < 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!file.read_all(bytes, length)) return failed(errno);
  return PromptTextFile{name, path, dos_text(bytes)};
}

[[noreturn]] void say_missing_valtext(DoorCall& call) {
  CallDevices& io = call.io;
  log_ending(io, "VALTEXT is missing");
  new_line(io, call.figures);
  new_line(io, call.figures);
  say(io, "@X0ENotify Sysop that his @X0FVALTEXT @X0Efile is missing!");
  new_line(io, call.figures);
  say(io, "Before the Door can work, he needs to have this file!");
  new_line(io, call.figures);
  pause_prompt(io, call.figures, call.texts);
  return_to_host(io, call.figures);
}

[[noreturn]] void say_missing_config(DoorCall& call) {
  CallDevices& io = call.io;
  log_ending(io, "VALTREN.CFG is missing");
  new_line(io, call.figures);
  new_line(io, call.figures);
  say(io, "@X0C@FIRST@, @X0ENotify Sysop that his @X0FVALTREN.CFG @X0Efile is missing!");
  new_line(io, call.figures);
  say(io, "Before the Door can work, he needs to create this file using");
  new_line(io, call.figures);
  say(io, "@X0FVALMGR.EXE");
  pause_prompt(io, call.figures, call.texts);
  return_to_host(io, call.figures);
}

// The refusals after the bank record is read: a display file, a pause and
// the return to the host.
[[noreturn]] void refuse_call(DoorCall& call, const std::string& display_file,
                              const std::string& why) {
  log_ending(call.io, why + " (" + display_file + " shown)");
  show_display_file(call.io, call.figures, call.texts, display_file);
  pause_prompt(call.io, call.figures, call.texts);
  return_to_host(call.io, call.figures);
}

// Leading blanks, then the digits up to the first other character.
int two_digit_number(std::string_view two) {
  std::size_t i = 0;
  int value = 0;
  while (i < two.size() && two[i] == ' ') ++i;
  for (; i < two.size() && std::isdigit(static_cast<unsigned char>(two[i])); ++i) value = value * 10 + (two[i] - '0');
  return value;
}

}  // namespace

void probe_shared_open(DoorTexts& texts) {
  texts.shared_open_ok = valtren::probe_shared_open(std::filesystem::path(texts.work_dir));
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

void init_console(DoorCall& call, const std::string& second_argument) {
  CallDevices& io = call.io;
  io.work_attr = 0x07;
  io.shell_notice_attr = (!io.terminal || io.terminal->has_colors()) ? 0x0C : 0x0F;
  io.screen.set_attribute(io.work_attr);
  io.video_via_bios = true;
  if (same_ignoring_case(second_argument, "YES")) {
    io.video_via_bios = true;
  } else if (same_ignoring_case(second_argument, "NO")) {
    io.video_via_bios = false;
  } else {
    io.screen.clear_window();
    local_notice(io, "Sysop, You aren't Configured Right for Loading the Door\n");
    end_call(io, 0);
  }
  read_host_files(io, call.host);
  parse_pcboard_sys(io, call.host, call.figures);
  log_start(io);
  draw_status_lines(io, call.host, call.figures, call.console);
  open_port(io, call.host.call.port_digit, opening_rate_field(call.host));
}

std::string prompt_text_name_with_extension(const HostImages& host) {
  const std::string extension = load(host.pcboard_sys, pcboard_sys::language);
  if (!safe_name_part(extension)) return "VALTEXT";
  return "VALTEXT" + extension;
}

PromptTextFile read_prompt_text(const DoorTexts& texts, const HostImages& host) {
  std::string name = prompt_text_name_with_extension(host);
  auto found = prompt_text_in_work_dir(texts, name);
  if (!found) {
    name = "VALTEXT";
    found = prompt_text_in_work_dir(texts, name);
  }
  if (!found) {
    auto where = resolve_in_dir(texts.work_dir, name);
    if (!where) return {name, {}, where.error()};
    return {name, *where, FileError{ENOENT, where->string() + ": " + std::strerror(ENOENT)}};
  }
  return std::move(*found);
}

bool load_prompt_text(DoorTexts& texts, const HostImages& host) {
  PromptTextFile file = read_prompt_text(texts, host);
  if (!file.text) return false;
  load_prompt_lines(texts, *file.text);
  return true;
}

int16_t event_minute_of(const HostImages& host) {
  const std::string hh_mm = load(host.pcboard_sys, pcboard_sys::event_time);
  int hours = two_digit_number(std::string_view(hh_mm).substr(0, 2));
  int minutes = two_digit_number(std::string_view(hh_mm).substr(3, 2));
  return static_cast<int16_t>(60 * hours + minutes);
}

FileStatus read_config(const DoorTexts& texts, ConfigRecord& config) {
  auto bytes = read_dos_file_bytes_at(dos_path_in_dir(texts.work_dir, "VALTREN.CFG"), 0,
                                      ConfigRecord::size);
  if (!bytes) return {bytes.error()};
  config = load_config_record(*bytes);
  return {};
}

uint16_t find_level_row(const ConfigRecord& config, const HostImages& host) {
  auto level = static_cast<uint16_t>(load(host.users_record, users_sys_record::security_level));
  for (int i = 0; i < ConfigRecord::rows; ++i)
    if (config.security_levels[i] == level) return static_cast<uint16_t>(i);
  return 255;
}

void door_main(DoorCall& call, const std::vector<std::string>& args) {
  CallDevices& io = call.io;
  CallFigures& figures = call.figures;
  probe_shared_open(call.texts);
  call.host.host_dir = host_dir_from_argument(args.size() > 0 ? args[0] : std::string());
  // A missing second argument is refused like a wrong one.
  init_console(call, args.size() > 1 ? args[1] : std::string());
  if (!load_prompt_text(call.texts, call.host)) say_missing_valtext(call);
  clear_screen(io);
  new_line(io, figures);
  new_line(io, figures);
  show_display_file(io, figures, call.texts, "WELCOME");
  new_line(io, figures);
  new_line(io, figures);
  pause_prompt(io, figures, call.texts);
  figures.event_minute = event_minute_of(call.host);
  ConfigRecord config;
  if (!read_config(call.texts, config)) say_missing_config(call);
  figures.level_row = find_level_row(config, call.host);
  figures.limits = limits_of_row(config, figures.level_row < ConfigRecord::rows ? figures.level_row : 0);
  read_bank_record(io, call.host, figures);
  log_bank_read(io);
  if (figures.bank.no_access != 0)
    refuse_call(call, "LOCKOUT", "the caller is barred from the bank");
  if (figures.level_row == 255)
    refuse_call(call, "LVLMIS",
                "security level " + std::to_string(call.host.user.security_level) +
                    " has no row in VALTREN.CFG");
  check_time_limit(io, figures);
  run_main_menu(io, call.host, figures, call.texts);
  log_ending(io, "the caller quit (Q)");
  return_to_host(io, figures);
}

int run_door(DoorCall& call, const std::vector<std::string>& args) {
  try {
    door_main(call, args);
  } catch (const CallEnded& ended) {
    // end_call closed the port; the sysop sees the last screen.
    if (call.io.terminal && !call.io.terminal->suspended()) call.io.terminal->draw(call.io.screen);
    return ended.status;
  }
}

}  // namespace valtren
