// The caller's port as the door uses it: opened once at start, closed on
// every way out (end_call). In local mode each procedure returns at once.
#pragma once
#include <cstdint>
#include <string_view>

namespace valtren {

struct CallDevices;
class CallerLink;

// Opens the caller's line through the call's link opener, from the port
// digit and the 5-character opening-rate field of PCBOARD.SYS (its
// port_digit and port_speed). Ends the call with the open's error code
// ("Can't Open Com Port") on failure. A local call without a console ends
// here too (the console is its line); local mode otherwise opens nothing.
void open_port(CallDevices& io, char port_digit, std::string_view rate_field);
// True in local mode and while no link is open. The carrier as the link
// last saw it: the link looks again before output leaves and after a
// wait that saw news on the line.
bool carrier_present(CallDevices& io);
void toggle_dtr(CallDevices& io);
// Drops the caller's line: DTR low, buffers purged, up to 5 ticks for the
// carrier to go, then DTR up again.
void hang_up(CallDevices& io);

// Buffer purges; the transmit purge first sends what the door has already
// said, since the old kit had sent it by then.
void purge_transmit(CallDevices& io);
void purge_receive(CallDevices& io);
// The same purge for a line end: what waits in the kernel goes at the
// link's next look at the line (before output leaves, at a read or wait).
void purge_receive_at_next_look(CallDevices& io);
// Next received byte, 0 when none (always 0 without a link).
uint8_t receive_byte(CallDevices& io);
// Queues bytes for the caller (nothing without a link). Never waits.
void send_bytes(CallDevices& io, std::string_view bytes);
// The link output goes to, or null (local mode, closed, gone).
CallerLink* live_link(CallDevices& io);

}  // namespace valtren
