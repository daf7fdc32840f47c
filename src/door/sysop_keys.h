// The sysop's function keys: two tables (normal, and the one used while chat
// runs, which differ in F10) and the actions they start.
#pragma once
#include <array>
#include <cstdint>

#include "door/call_devices.h"
#include "records/pcboard_sys.h"

namespace valtren {

struct CallFigures;
struct ConsoleState;
struct HostImages;

enum class KeyTable { normal, chat };

// The parts of the call the sysop's keys act on: every part but the prompt
// texts. The waits below reach the keys through it.
struct SysopConsole final : FunctionKeys {
  SysopConsole(CallDevices& devices, HostImages& images, CallFigures& call_figures,
               ConsoleState& console_state)
      : io(devices), host(images), figures(call_figures), console(console_state) {}

  // The normal table.
  void run_in_answer(uint16_t key) override;
  // Chat's table while chat runs, else the normal one.
  void run_in_wait(uint16_t key) override;

  CallDevices& io;
  HostImages& host;
  CallFigures& figures;
  ConsoleState& console;
};

using SysopAction = int (*)(SysopConsole&);

struct SysopKey {
  uint16_t key;  // BIOS key word; 0 ends the table
  SysopAction action;
};

using SysopKeyTable = std::array<SysopKey, 15>;  // 14 keys and the end mark

const SysopKeyTable& sysop_key_table(KeyTable which);

// Runs the action of `key` from the chosen table at once, inside whatever
// wait read it. Returns the action's result, 0 when the key has no action
// (also for key word 0).
int dispatch_sysop_key(SysopConsole& sysop, uint16_t key, KeyTable which = KeyTable::normal);

// The actions, callable on their own.
int toggle_exit_flag(SysopConsole& sysop);       // Alt-X
int toggle_next_flag(SysopConsole& sysop);       // Alt-N
int toggle_page_bell(SysopConsole& sysop);       // F4
int toggle_caller_alarm(SysopConsole& sysop);    // F7
int take_time(SysopConsole& sysop);              // Alt-F1
int give_time(SysopConsole& sysop);              // Alt-F2
int lower_security(SysopConsole& sysop);         // Alt-F9
int raise_security(SysopConsole& sysop);         // Alt-F10
int lock_caller_out(SysopConsole& sysop);        // F2; returns only when it could not be written
int disconnect_caller(SysopConsole& sysop);      // F8; does not return

// The switch keys: the 128-byte image written over PCBOARD.SYS in place
// (created when missing). When that fails the file is put back, the image
// and the console's working switches return to `before`, the sysop is told
// why, and the call ends (status 0).
void rewrite_pcboard_sys(SysopConsole& sysop, const pcboard_sys::Image& before);
void rewrite_pcboard_sys(SysopConsole& sysop);

}  // namespace valtren
