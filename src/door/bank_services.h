// The five bank services of the menu (store and withdraw minutes and bytes,
// the statement) and the pause between screens.
#pragma once
#include <cstdint>

namespace valtren {

struct DoorState;

void store_time(DoorState& state);
void withdraw_time(DoorState& state);
void store_bytes(DoorState& state);
void withdraw_bytes(DoorState& state);
void show_statement(DoorState& state);
// Two line ends, line 51, a blank, a one-key answer, a line end.
void pause_prompt(DoorState& state);

// Daily allowance x 1024 - downloaded today, in 32 bits.
int32_t bytes_left_today(const DoorState& state);
// Minutes from now (local clock) until the host's event.
int minutes_to_event(DoorState& state);

}  // namespace valtren
