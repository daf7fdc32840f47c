// The caller's port over the link layer. Local mode never opens one, and
// every procedure here is then a no-op, as is any call after the close.
#include "door/door_port.h"

#include <cstdio>
#include <string>

#include "door/call_devices.h"
#include "door/call_end.h"
#include "door/local_screen.h"
#include "platform/caller_link.h"
#include "platform/cell_screen.h"
#include "platform/terminal.h"

namespace valtren {

void open_port(CallDevices& io, char port_digit, std::string_view rate_field) {
  // A terminal that is there but cannot be used is said, never hidden.
  const std::string unusable = "valtren: cannot use the terminal: " + io.console_missing;
  if (io.local_mode) {
    if (io.console_missing.empty()) return;
    local_notice(io, io.console_unusable ? unusable + "\n"
                                         : "valtren: a local call needs the sysop's terminal (" +
                                               io.console_missing + ")\n");
    end_call(io, static_cast<int>(OpenError::no_console));
  }
  if (io.console_unusable)
    std::fprintf(stderr, "%s; the call goes on without the console\n", unusable.c_str());
  LinkOpen opened = io.link_opener.open(port_digit, rate_field);
  if (opened.link) {
    io.link = std::move(opened.link);
    return;
  }
  local_notice(io, "Can't Open Com Port\n\r");
  if (!opened.detail.empty()) io.sysop_notices.push_back("(" + opened.detail + ")\n");
  int status = opened.exit_status();
  end_call(io, status != 0 ? status : 1);
}

CallerLink* live_link(CallDevices& io) {
  if (io.local_mode || !io.link) return nullptr;
  return io.link.get();
}

bool carrier_present(CallDevices& io) {
  CallerLink* link = live_link(io);
  return !link || link->carrier_seen();
}

void toggle_dtr(CallDevices& io) {
  if (CallerLink* link = live_link(io)) link->toggle_dtr();
}

void hang_up(CallDevices& io) {
  CallerLink* link = live_link(io);
  if (!link) return;
  // The hang-up waits; the sysop sees the screen first. What is queued
  // leaves with the hang-up, which waits for it only while it moves.
  if (io.terminal && !io.terminal->suspended()) io.terminal->draw(io.screen);
  link->hang_up(io.clock);
}

// The old kit's transmit buffer was already empty whenever the door purged
// it (the door waited after every byte), so there is nothing of ours to
// discard: queued output stays and goes out at the next wait.
void purge_transmit(CallDevices&) {}

void purge_receive(CallDevices& io) {
  if (CallerLink* link = live_link(io)) link->purge_receive();
}

void purge_receive_at_next_look(CallDevices& io) {
  if (CallerLink* link = live_link(io)) link->purge_receive_at_next_look();
}

uint8_t receive_byte(CallDevices& io) {
  CallerLink* link = live_link(io);
  return link ? link->receive() : 0;
}

void send_bytes(CallDevices& io, std::string_view bytes) {
  if (CallerLink* link = live_link(io)) link->send(bytes);
}

}  // namespace valtren
