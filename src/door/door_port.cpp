// The caller's port over the link layer. Local mode never opens one, and
// every procedure here is then a no-op, as is any call after the close.
#include "door/door_port.h"

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_state.h"
#include "door/host_files.h"
#include "platform/caller_link.h"

namespace valtren {

void open_port(DoorState& state) {
  if (state.local_mode) return;
  std::string_view rate(reinterpret_cast<const char*>(state.pcboard_sys.data()) +
                            pcboard_offsets::port_speed,
                        5);
  char digit = static_cast<char>(state.pcboard_sys[pcboard_offsets::port_digit]);
  LinkOpen opened = state.open_link ? state.open_link(digit, rate)
                                    : open_caller_link(state.link_options, digit, rate);
  if (opened.link) {
    state.link = std::move(opened.link);
    return;
  }
  local_notice(state, "Can't Open Com Port\n\r");
  if (!opened.detail.empty()) state.sysop_notices.push_back("(" + opened.detail + ")\n");
  int status = opened.exit_status();
  end_call(state, status != 0 ? status : 1);
}

void close_port(DoorState& state) {
  if (!state.link) return;
  state.link->close();
  state.link.reset();
}

bool carrier_present(DoorState& state) {
  if (state.local_mode || !state.link) return true;
  return state.link->carrier_present();
}

void toggle_dtr(DoorState& state) {
  if (state.local_mode || !state.link) return;
  state.link->toggle_dtr();
}

void hang_up(DoorState& state) {
  if (state.local_mode || !state.link) return;
  refresh_local(state);  // the hang-up waits; the sysop sees the screen first
  state.link->hang_up(state.clock);
}

// The old kit's transmit buffer was already empty whenever the door purged
// it (the door waited after every byte), so there is nothing of ours to
// discard: queued output stays and goes out at the next wait.
void purge_transmit(DoorState&) {}

void purge_receive(DoorState& state) {
  if (state.local_mode || !state.link) return;
  state.link->purge_receive();
}

uint8_t receive_byte(DoorState& state) {
  if (state.local_mode || !state.link) return 0;
  return state.link->receive();
}

void send_bytes(DoorState& state, std::string_view bytes) {
  if (state.local_mode || !state.link) return;
  state.link->send(bytes);
}

void flush_output(DoorState& state) {
  if (state.link) state.link->flush();
}

}  // namespace valtren
