// The manager's one process-wide state and the screen conventions every
// manager screen shares: field-ending keys, fixed-width fields, the beep.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "manager/window_kit.h"
#include "platform/keys.h"
#include "records/config_record.h"

namespace valtren {

class ChangeLog;

struct ManagerState {
  explicit ManagerState(WindowKit& window_kit) : kit(window_kit) {}

  WindowKit& kit;
  ConfigRecord config = default_config_record();  // edited in place by every screen
  bool shared_open_ok = false;                     // decides the host files' sharing mode
  std::array<char, 27> search_name{};              // last name at the find-user prompt
  // The users screen keeps its open host files inside browse_users; these
  // plain values of it live here so the name search can read them.
  std::string index_dir;    // PCBOARD.DAT line 28
  int32_t user_count = 0;
  // The transaction log's lines for what the screens write (null: none),
  // and what went wrong writing them, for standard error at the end.
  ChangeLog* change_log = nullptr;
  std::string log_problem;
};

// What a screen hands back to the menu. A screen that cannot go on (its
// host files cannot be opened or read) returns the message instead of
// ending the program; the manager shows it and keeps `config` for the save.
struct ScreenStatus {
  bool failed = false;
  std::string message;  // lines separated by '\n'

  static ScreenStatus ok() { return {}; }
  static ScreenStatus failure(std::string text) { return {true, std::move(text)}; }
};

// The keys that end a field edit, in this order.
inline constexpr std::array<uint16_t, 14> field_keys = {
    keys::esc,       keys::enter,     keys::tab,   keys::shift_tab, keys::up,
    keys::down,      keys::pgup,      keys::pgdn,  keys::ctrl_pgup, keys::ctrl_pgdn,
    keys::alt_f,     keys::alt_t,     keys::alt_b, keys::f2};

// Installs field_keys in the kit.
void install_field_keys(WindowKit& kit);

// Writes `text` at col,row of `window` in exactly `width` positions: its
// characters up to the first NUL or the width, then blanks; in the window's
// current colour.
void show_field(WindowKit& kit, int window, int width, std::string_view text, int col, int row);

// A short low buzz: 50 cycles at pitch delay 2510.
void error_beep(WindowKit& kit);

}  // namespace valtren
