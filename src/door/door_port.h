// The caller's port as the door uses it: opened once at start, closed on
// every way out. In local mode each procedure returns at once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/caller_link.h"

namespace valtren {

struct DoorState;

// How open_port reaches the caller's line: from the port digit (PCBOARD.SYS
// 125) and the 5-character opening-rate field (PCBOARD.SYS 13). Tests hand
// the call an opener of their own.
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

// Ends the call with the open's error code ("Can't Open Com Port") on failure.
// A local call without a console ends here too (the console is its line).
void open_port(DoorState& state);
// True in local mode and while no link is open.
bool carrier_present(DoorState& state);
void toggle_dtr(DoorState& state);
// Drops the caller's line: DTR low, buffers purged, up to 5 ticks for the
// carrier to go, then DTR up again.
void hang_up(DoorState& state);

// Buffer purges; the transmit purge first sends what the door has already
// said, since the old kit had sent it by then.
void purge_transmit(DoorState& state);
void purge_receive(DoorState& state);
// Next received byte, 0 when none (always 0 without a link).
uint8_t receive_byte(DoorState& state);
// Queues bytes for the caller (nothing without a link). Never waits.
void send_bytes(DoorState& state, std::string_view bytes);
// Sends what is queued and waits until it has left, with the guards of a
// wait: an end signal, the carrier and the time limit are acted on, and a
// sysop's function key pressed meanwhile runs at once (a typed character
// stays for the next read). Output that stands still for the stall time
// (--stall-minutes) ends the call as a carrier loss; so does the time limit
// passing while output stands still.
void flush_output(DoorState& state);
// flush_output once much is queued: where the door may wait (a line end,
// a byte of chat), so output never runs far ahead of the caller.
void drain_backed_up_output(DoorState& state);

}  // namespace valtren
