// The five bank services of the menu: store and withdraw minutes and bytes,
// and the statement.
#pragma once
#include <cstdint>

namespace valtren {

struct CallDevices;
struct CallFigures;
struct DoorTexts;
struct HostImages;

// Each runs one menu command to the end, with its prompts, refusals and
// pauses; a transaction writes the host files before it confirms.
void store_time(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts);
void withdraw_time(CallDevices& io, HostImages& host, CallFigures& figures,
                   const DoorTexts& texts);
void store_bytes(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts);
void withdraw_bytes(CallDevices& io, HostImages& host, CallFigures& figures,
                    const DoorTexts& texts);
void show_statement(CallDevices& io, HostImages& host, CallFigures& figures,
                    const DoorTexts& texts);

// Minutes from now (local clock) until the host's event.
int minutes_to_event(CallDevices& io, const CallFigures& figures);

}  // namespace valtren
