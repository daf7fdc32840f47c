// The sysop's function keys: two tables (normal, and the one used while chat
// runs, which differ in F10) and the actions they start.
#pragma once
#include <array>
#include <cstdint>

namespace valtren {

struct DoorState;

enum class KeyTable { normal, chat };

using SysopAction = int (*)(DoorState&);

struct SysopKey {
  uint16_t key;  // BIOS key word; 0 ends the table
  SysopAction action;
};

using SysopKeyTable = std::array<SysopKey, 15>;  // 14 keys and the end mark

const SysopKeyTable& sysop_key_table(KeyTable which);

// Runs the action of `key` from the chosen table at once, inside whatever
// wait read it. Returns the action's result, 0 when the key has no action
// (also for key word 0). handle_local_key uses the normal table,
// echo_sysop_key the chat table.
int dispatch_sysop_key(DoorState& state, uint16_t key);
int dispatch_sysop_key(DoorState& state, uint16_t key, KeyTable which);

// The actions, callable on their own.
int toggle_exit_flag(DoorState& state);       // Alt-X
int toggle_next_flag(DoorState& state);       // Alt-N
int toggle_page_bell(DoorState& state);       // F4
int toggle_caller_alarm(DoorState& state);    // F7
int take_time(DoorState& state);              // Alt-F1
int give_time(DoorState& state);              // Alt-F2
int lower_security(DoorState& state);         // Alt-F9
int raise_security(DoorState& state);         // Alt-F10
int lock_caller_out(DoorState& state);        // F2; returns only when it could not be written
int disconnect_caller(DoorState& state);      // F8; does not return

}  // namespace valtren
