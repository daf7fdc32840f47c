// The door's one state for a call, passed by reference to every operation.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "door/call_end.h"
#include "door/console_state.h"
#include "door/door_port.h"
#include "door/prompt_lines.h"
#include "platform/caller_link.h"
#include "records/bank_record.h"
#include "records/config_record.h"
#include "records/date_text.h"

namespace valtren {

class CellScreen;
class LocalKeyboard;
class Clock;
class Terminal;

// What a call reaches outside the process through, as main() or a test
// chooses it. Each left null is the system's own: a serial port chosen by
// the port digit, the terminal handed to the shell's child, the heap.
struct CallServices {
  Terminal* terminal = nullptr;  // the sysop's terminal; null without a console
  LinkOpener* link_opener = nullptr;
  ChildRunner* child_runner = nullptr;
  ScreenSaveMemory* screen_memory = nullptr;
};

// Working copies of the USERS.SYS fixed-record fields that the console and
// registration change; rewrite_users_sys copies them back into the image.
struct UserFields {
  std::string name;            // 0, 26 bytes
  std::string city;            // 26, 25
  std::string password;        // 51, 13
  std::string business_phone;  // 64, 14
  std::string home_phone;      // 78, 14
  std::string user_comment;    // 118, 31
  std::string sysop_comment;   // 149, 31
  uint8_t byte_100 = 0, byte_101 = 0, byte_109 = 0;
  int16_t security_level = 0;        // 105
  uint16_t times_on = 0;             // 107
  uint16_t files_uploaded = 0;       // 110
  uint16_t files_downloaded = 0;     // 112
  int16_t word_180 = 0;              // 180
  int16_t expired_security = 0;      // 184
  uint16_t word_186 = 0;             // 186
  int32_t total_bytes_downloaded = 0;  // 188
  int32_t total_bytes_uploaded = 0;    // 192
  int32_t messages_read = 0;           // 210
  int32_t messages_left = 0;           // 214
};

// Values taken out of the PCBOARD.SYS image at start.
struct CallFields {
  std::string first_name;     // 25, up to the first blank
  std::string full_name;      // 84, trailing blanks cut
  std::string connect_speed;  // 18, trailing blanks cut ("Local" is shown in local mode)
  std::string logon_time;     // 56, "HH:MM"
  std::string port_speed;     // 13, as cut for the line settings
  uint8_t node_number = 0;    // 111
  char port_digit = ' ';      // 125
};

// The system's own services, for those a call was not given.
struct SystemServices {
  SystemServices(Terminal* terminal, const CellScreen& screen) : child_runner(terminal, screen) {}
  SystemLinkOpener link_opener{LinkOptions{}};
  TerminalChildRunner child_runner;
};

struct DoorState {
  DoorState(CellScreen& local_screen, LocalKeyboard& local_keyboard, Clock& call_clock,
            CallServices services = {})
      : own_services(services.terminal, local_screen),
        screen(local_screen),
        keyboard(local_keyboard),
        clock(call_clock),
        terminal(services.terminal),
        link_opener(services.link_opener ? *services.link_opener : own_services.link_opener),
        console(services.child_runner ? *services.child_runner : own_services.child_runner,
                services.screen_memory ? *services.screen_memory : heap_screen_memory()) {}
  DoorState(const DoorState&) = delete;
  DoorState& operator=(const DoorState&) = delete;

  SystemServices own_services;

  // ---- platform
  CellScreen& screen;        // the sysop's local screen
  LocalKeyboard& keyboard;   // the sysop's local keys
  Clock& clock;
  Terminal* terminal;  // shows `screen`; null without a console
  // Why the door has no console, set by main() when it has none; a local
  // call cannot go on without one (nobody could type). Unusable: there is a
  // terminal, but it could not be started (TERM unset or unknown).
  std::string console_missing;
  bool console_unusable = false;
  LinkOpener& link_opener;
  // How long output to the caller may stand still before the call ends as
  // a carrier loss (--stall-minutes).
  int stall_minutes = LinkOptions{}.stall_minutes;
  std::unique_ptr<CallerLink> link;  // the open caller's line; null in local mode
  // Directory of VALTREN.CFG, VALTEXT, the display files and TEST.$$$
  // (the working directory when empty).
  std::string work_dir;
  // Messages meant for the sysop's eyes only (start-up failures, carrier
  // loss); main() repeats them on standard error once the terminal is gone,
  // since a Linux console does not keep the last screen as DOS did.
  std::vector<std::string> sysop_notices;

  // ---- start-up and modes
  std::string host_dir;         // ends with a separator
  bool video_via_bios = true;   // from the second argument; kept for the record
  bool local_mode = false;
  bool ansi_mode = false;
  bool shared_open_ok = false;
  uint16_t level_row = 255;     // 255 = the caller's level is not configured
  uint8_t work_attr = 0x07;           // ordinary text in the work area
  uint8_t shell_notice_attr = 0x0C;   // the shell notice (colour screen)

  // ---- time (64-bit seconds: the 32-bit clock ends in 2038)
  int16_t minutes_left = 0;
  int16_t minutes_adjust = 0;
  int64_t time_end = 0;
  bool time_expired = false;
  int16_t event_minute = 0;

  // ---- figures of the latest transaction, shown by the macros
  int16_t last_minutes = 0;
  int32_t last_bytes = 0;

  DateText today{};
  std::string input_line;
  std::array<std::string, prompt_line_count> prompt_lines;

  ConfigRecord config;
  BankRecord bank;

  // ---- host exchange file images as read
  std::array<uint8_t, 128> pcboard_sys{};
  std::array<uint8_t, 40> users_header{};
  std::array<uint8_t, 218> users_record{};
  UserFields user;
  CallFields call;

  // ---- output and input
  uint8_t last_char_sent = 0;  // line-end rule of put_caller_char
  uint8_t last_key = 0;        // character of the last local key; 0 = extended

  // ---- the sysop console (status page, chat, switches)
  ConsoleState console;
};

// The prompt line as loaded; empty for a value that names no line.
const std::string& prompt_line(const DoorState& state, PromptLine line);

}  // namespace valtren
