// A call for the console's in-process tests: a host directory with
// PCBOARD.SYS and USERS.SYS of a fixture caller, a DoorCall over a cell
// screen, a keyboard, a test clock and (remote calls) a socket pair whose
// far end plays the caller.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "door/door_call.h"
#include "door/shell_child.h"
#include "door/host_files.h"
#include "platform/caller_link.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen_slot.h"
#include "records/little_endian.h"
#include "temp_dir.h"

namespace valtren::testing {

inline void put_text(std::span<uint8_t> b, size_t at, size_t width, std::string_view text,
                     uint8_t pad) {
  for (size_t i = 0; i < width; ++i) b[at + i] = i < text.size() ? uint8_t(text[i]) : pad;
}

struct FixtureCall {
  bool remote = false;
  bool ansi = false;
  int16_t minutes_left = 60;
};

inline std::vector<uint8_t> fixture_pcboard_sys(const FixtureCall& call) {
  std::vector<uint8_t> b(128, ' ');
  put_text(b, 0, 2, "-1", ' ');
  put_text(b, 4, 2, " 0", ' ');
  put_text(b, 6, 2, "-1", ' ');
  b[8] = ' ';
  b[11] = call.ansi ? 'Y' : 'N';
  put_text(b, 13, 5, "38400", ' ');
  put_text(b, 18, 5, call.remote ? "28800" : "Local", ' ');
  put_text(b, 25, 15, "DANA", ' ');
  put_text(b, 40, 12, "FIXPASS", ' ');
  put_text(b, 56, 5, "20:15", ' ');
  le::put_i16(b, 63, 2048);
  le::put_i16(b, 78, 0);
  put_text(b, 80, 4, "", 0);
  put_text(b, 84, 25, "DANA SCHAEFER", ' ');
  le::put_i16(b, 109, call.minutes_left);
  b[111] = 4;
  put_text(b, 112, 5, "04:00", ' ');
  put_text(b, 117, 2, " 0", ' ');
  put_text(b, 119, 2, " 0", ' ');
  b[125] = call.remote ? '1' : '0';
  return b;
}

// Header with a 22-byte variable block (3 entries, 2 blocks of 5 bytes),
// the fixed record, the block and a bank record.
inline std::vector<uint8_t> fixture_users_sys() {
  std::vector<uint8_t> b(40 + 218 + 22 + 55, 0);
  std::span<uint8_t> h(b.data(), 40);
  le::put_u16(h, 0, 145);
  le::put_u16(h, 6, 218);
  le::put_u16(h, 8, 3);
  le::put_u16(h, 10, 2);
  le::put_u16(h, 12, 5);
  put_text(h, 14, 15, "PCB-VALTREN", 0);
  std::span<uint8_t> r(b.data() + 40, 218);
  put_text(r, 0, 26, "DANA SCHAEFER", 0);
  put_text(r, 26, 25, "SPRINGFIELD, IL", 0);
  put_text(r, 51, 13, "OLDSECRET", 0);
  put_text(r, 64, 14, "217-555-0100", 0);
  put_text(r, 78, 14, "217-555-0199", 0);
  r[100] = 0x11;
  r[101] = 0x22;
  le::put_i16(r, 105, 20);
  le::put_u16(r, 107, 42);
  r[109] = 0x33;
  le::put_u16(r, 110, 56);
  le::put_u16(r, 112, 78);
  le::put_i32(r, 114, 1000);
  put_text(r, 118, 31, "LIKES FILES", 0);
  put_text(r, 149, 31, "PAID UNTIL JAN", 0);
  le::put_i16(r, 180, 12);
  le::put_u16(r, 182, 45688);
  le::put_i16(r, 184, 10);
  le::put_u16(r, 186, 7);
  le::put_i32(r, 188, 123456789);
  le::put_i32(r, 192, 9876543);
  le::put_i32(r, 210, 4321);
  le::put_i32(r, 214, 1234);
  for (size_t i = 0; i < 22 + 55; ++i) b[258 + i] = uint8_t(0xA0 + i % 16);
  return b;
}

// Bytes the far end of the socket pair has received so far, gathered
// without blocking the door.
class CallerEnd {
public:
  explicit CallerEnd(int fd) : fd_(fd) {}
  ~CallerEnd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  void type(std::string_view bytes) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    (void)n;
  }
  // Reads whatever arrives within `ms`, at most; returns all gathered.
  const std::string& gather(int ms = 0) {
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
      char buf[4096];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      received_.append(buf, size_t(n));
    }
    return received_;
  }
  // Waits (bounded) until `text` has arrived.
  bool wait_for(std::string_view text, int max_ms = 10000) {
    for (int waited = 0; waited <= max_ms; waited += 20) {
      gather(0);
      if (received_.find(text) != std::string::npos) return true;
      if (closed_) return false;
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    return false;
  }
  const std::string& received() const { return received_; }
  bool closed() const { return closed_; }

private:
  int fd_;
  std::string received_;
  bool closed_ = false;
};

class ConsoleCall {
public:
  explicit ConsoleCall(const FixtureCall& call = {}, LocalKeyboard* keyboard = nullptr,
                       CallServices services = {})
      : keyboard_(keyboard ? keyboard : &scripted), door(screen, *keyboard_, clock, services) {
    write_file(dir / "PCBOARD.SYS", fixture_pcboard_sys(call));
    write_file(dir / "USERS.SYS", fixture_users_sys());
    host.host_dir = dir.path().string() + "/";
    texts.work_dir = dir.path().string();
    screen.set_window(Window{0, 0, 22, 79});
    read_host_files(io, host);
    parse_pcboard_sys(io, host, figures);
    if (call.remote) {
      int fds[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
        LinkOpen opened = open_socket_link(fds[0], false);
        io.link = std::move(opened.link);
        caller = std::make_unique<CallerEnd>(fds[1]);
      }
    }
  }

  std::vector<uint8_t> pcboard_file() const { return file_bytes(dir / "PCBOARD.SYS"); }
  std::vector<uint8_t> users_file() const { return file_bytes(dir / "USERS.SYS"); }

  TempDir dir;
  CellScreen screen;
  ScriptedKeyboard scripted;
  TestClock clock;

private:
  LocalKeyboard* keyboard_;

public:
  DoorCall door;
  // The call's parts by name.
  CallDevices& io = door.io;
  HostImages& host = door.host;
  CallFigures& figures = door.figures;
  DoorTexts& texts = door.texts;
  ConsoleState& console = door.console;
  SysopConsole& sysop = door.sysop;
  std::unique_ptr<CallerEnd> caller;
};

// A keyboard fed from another thread through a pipe, so the door's wait
// wakes for it as it would for the sysop's terminal.
class PipeKeyboard : public LocalKeyboard {
public:
  PipeKeyboard() {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeKeyboard() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void press(uint16_t key) {
    ssize_t n = ::write(fds_[1], &key, sizeof key);
    (void)n;
  }
  bool key_waiting() override {
    pollfd p{fds_[0], POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  uint16_t read_key() override {
    uint16_t key = 0;
    if (::read(fds_[0], &key, sizeof key) != sizeof key) return 0;
    return key;
  }
  int wait_fd() const override { return fds_[0]; }

private:
  int fds_[2];
};

// The shell's child as a test sees it: nothing is started; `on_run` is
// told what would have been.
class RecordingRunner : public ChildRunner {
public:
  bool available() const override { return true; }
  int run(const std::vector<std::string>& argv) override {
    if (on_run) on_run(argv);
    return 0;
  }
  std::function<void(const std::vector<std::string>&)> on_run;
};

// Memory with no buffer to give the screen-save slot.
class NoScreenMemory : public ScreenSaveMemory {
public:
  std::unique_ptr<ScreenRect> take_buffer() override { return nullptr; }
};

inline std::string screen_text(const CellScreen& screen) { return screen.text_dump(); }

}  // namespace valtren::testing
