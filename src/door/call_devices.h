// The devices of one call: the sysop's screen, keyboard and terminal, the
// clock and the caller's line, with the two ways the writer and the waits
// reach the layers above them (the macros' values, the sysop's keys).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/caller_link.h"

namespace valtren {

class CellScreen;
class LocalKeyboard;
class Clock;
class Terminal;
class TransactionLog;

// How open_port reaches the caller's line: from the port digit and the
// 5-character opening-rate field of PCBOARD.SYS (port_digit, port_speed).
// Tests hand the call an opener of their own.
class LinkOpener {
public:
  virtual ~LinkOpener() = default;
  virtual LinkOpen open(char port_digit, std::string_view rate_field) = 0;
};

// The system's opener: the link the command line's options name.
class SystemLinkOpener final : public LinkOpener {
public:
  explicit SystemLinkOpener(LinkOptions options) : options_(std::move(options)) {}
  LinkOpen open(char port_digit, std::string_view rate_field) override {
    return open_caller_link(options_, port_digit, rate_field);
  }

private:
  LinkOptions options_;
};

// The @-macros' values, which come from the host files and the bank's
// figures: say asks here for the value of a name it meets.
class MacroSource {
public:
  virtual ~MacroSource() = default;
  // The value of a macro name ("@FIRST@" etc.); false when it names none.
  virtual bool macro_value(std::string_view name, std::string& value) const = 0;
};

// The sysop's function keys (a local key whose character is 0), which
// belong to the console: every wait hands them on here, at once.
class FunctionKeys {
public:
  virtual ~FunctionKeys() = default;
  // A key read as part of an answer: the normal table, also during chat.
  virtual void run_in_answer(uint16_t key) = 0;
  // A key read while chat or a wait for output has the keyboard: the table
  // in use (chat's while chat runs).
  virtual void run_in_wait(uint16_t key) = 0;
};

// The idle guard's watch over one prompt: since when the caller has typed
// nothing there, and when the warning went out (seconds of the door's clock).
struct IdleWatch {
  bool watching = false;  // a prompt waits for the caller
  int64_t since = 0;      // the prompt began, or the caller's latest key
  bool warned = false;
  int64_t warned_at = 0;
  int sysop_actions = 0;  // sysop's actions running: their prompts are the sysop's
};

struct CallDevices {
  CallDevices(CellScreen& local_screen, LocalKeyboard& local_keyboard, Clock& call_clock,
              Terminal* sysop_terminal, LinkOpener& opener)
      : screen(local_screen),
        keyboard(local_keyboard),
        clock(call_clock),
        terminal(sysop_terminal),
        link_opener(opener) {}

  CellScreen& screen;       // the sysop's local screen
  LocalKeyboard& keyboard;  // the sysop's local keys
  Clock& clock;
  Terminal* terminal;       // shows `screen`; null without a console
  LinkOpener& link_opener;
  std::unique_ptr<CallerLink> link;  // the open caller's line; null in local mode

  // Why the door has no console, set by main() when it has none; a local
  // call cannot go on without one (nobody could type). Unusable: there is a
  // terminal, but it could not be started (TERM unset or unknown).
  std::string console_missing;
  bool console_unusable = false;
  // How long output to the caller may stand still before the call ends as
  // a carrier loss (--stall-minutes).
  int stall_minutes = LinkOptions{}.stall_minutes;
  // How long a caller may type nothing at a prompt before the call ends as
  // a carrier loss, a warning coming first (--idle-minutes); 0 = no limit.
  int idle_minutes = 0;
  IdleWatch idle;

  // The call's modes: set from PCBOARD.SYS at start; the menu's M flips
  // ansi_mode.
  bool local_mode = false;
  bool ansi_mode = false;
  bool video_via_bios = true;        // from the second argument; kept for the record
  uint8_t work_attr = 0x07;          // ordinary text in the work area
  uint8_t shell_notice_attr = 0x0C;  // the shell notice (colour screen)
  uint8_t last_char_sent = 0;        // line-end rule of put_caller_char

  // Messages meant for the sysop's eyes only (start-up failures, carrier
  // loss); main() repeats them on standard error once the terminal is gone,
  // since a Linux console does not keep the last screen as DOS did.
  std::vector<std::string> sysop_notices;

  // Installed by the call for the layers above (null: no macros, and
  // function keys are dropped).
  const MacroSource* macros = nullptr;
  FunctionKeys* function_keys = nullptr;
  // The call's lines in the transaction log (null: none are kept).
  TransactionLog* log = nullptr;
};

}  // namespace valtren
