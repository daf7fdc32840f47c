// The door run in process: a cell screen, a scripted keyboard, a test clock
// and (for a remote caller) a socket pair whose far end the test reads and
// types into.
#pragma once
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "door/call_end.h"
#include "door/call_guards.h"
#include "door/door_call.h"
#include "platform/caller_link.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace valtren::testing {

// A keyboard that can also act once when the door first looks for a key,
// which is after the door has purged what was typed before its question,
// and at every look after that.
class HookedKeyboard : public ScriptedKeyboard {
public:
  std::function<void()> on_first_look;
  std::function<void()> on_each_look;
  bool key_waiting() override {
    if (on_first_look) {
      auto hook = std::move(on_first_look);
      on_first_look = nullptr;
      hook();
    }
    if (on_each_look) on_each_look();
    return ScriptedKeyboard::key_waiting();
  }
  void type(std::string_view chars) {
    for (char c : chars) push(static_cast<uint8_t>(c));
  }
};

struct InProcessDoor {
  CellScreen screen;
  HookedKeyboard keys;
  TestClock clock;
  DoorCall call;
  // The call's parts by name.
  CallDevices& io = call.io;
  HostImages& host = call.host;
  CallFigures& figures = call.figures;
  DoorTexts& texts = call.texts;
  ConsoleState& console = call.console;
  SysopConsole& sysop = call.sysop;
  int peer = -1;

  explicit InProcessDoor(CallServices services = {}) : call(screen, keys, clock, services) {
    io.ansi_mode = true;
    figures.time_end = clock.now() + 3600;
    figures.minutes_left = 60;
  }
  ~InProcessDoor() {
    close_port(io);
    if (peer >= 0) close(peer);
  }

  void connect_caller() {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    io.link = open_socket_link(fds[0], false).link;
    peer = fds[1];
    fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) | O_NONBLOCK);
  }
  void caller_types(std::string_view bytes) {
    if (::write(peer, bytes.data(), bytes.size()) < 0) return;
  }
  // Everything sent to the caller so far.
  std::string caller_received() {
    flush_output(io, figures);
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(peer, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, std::size_t(n));
    }
    return out;
  }
  std::string screen_row(int row) const {
    std::string text = screen.row_text(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

}  // namespace valtren::testing
