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
#include <optional>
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
#include "records/host_file_builders.h"
#include "temp_dir.h"

namespace valtren::testing {

struct FixtureCall {
  bool remote = false;
  bool ansi = false;
  int16_t minutes_left = 60;
};

inline std::vector<uint8_t> fixture_pcboard_sys(const FixtureCall& call) {
  PcboardSysValues v;
  v.page_bell = false;
  v.caller_alarm = true;
  v.sysop_flag = ' ';
  v.graphics = call.ansi ? 'Y' : 'N';
  v.port_speed = "38400";
  v.connect_speed = call.remote ? "28800" : "Local";
  v.first_name = "DANA";
  v.password = "FIXPASS";
  v.logon_time = "20:15";
  v.daily_allowance = 2048;
  v.minute_adjustment = 0;
  v.full_name = "DANA SCHAEFER";
  v.minutes_left = call.minutes_left;
  v.node_number = 4;
  v.event_time = "04:00";
  v.port_digit = call.remote ? '1' : '0';
  const pcboard_sys::Image b = make_pcboard_sys(v);
  return {b.begin(), b.end()};
}

// Header with a 22-byte variable block (3 entries, 2 blocks of 5 bytes),
// the fixed record, the block and a bank record, the last two a pattern.
inline std::vector<uint8_t> fixture_users_sys() {
  UsersSysHeaderValues h;
  h.entry_count = 3;
  h.block_count = 2;
  h.block_size = 5;
  h.app_version = 0;
  h.app_record_size = 0;
  UserRecordValues r;
  r.name = "DANA SCHAEFER";
  r.city = "SPRINGFIELD, IL";
  r.password = "OLDSECRET";
  r.business_phone = "217-555-0100";
  r.home_phone = "217-555-0199";
  r.expert_mode = 0x11;
  r.protocol = 0x22;
  r.security_level = 20;
  r.times_on = 42;
  r.page_length = 0x33;
  r.files_uploaded = 56;
  r.files_downloaded = 78;
  r.bytes_downloaded_today = 1000;
  r.user_comment = "LIKES FILES";
  r.sysop_comment = "PAID UNTIL JAN";
  r.minutes_on_today = 12;
  r.registration_expires = 45688;
  r.expired_level = 10;
  r.last_conference = 7;
  r.total_bytes_downloaded = 123456789;
  r.total_bytes_uploaded = 9876543;
  r.messages_read = 4321;
  r.messages_left = 1234;
  std::vector<uint8_t> behind(22 + BankRecord::size);
  for (size_t i = 0; i < behind.size(); ++i) behind[i] = uint8_t(0xA0 + i % 16);
  std::vector<uint8_t> b =
      make_users_sys(make_users_sys_header(h), make_user_record(r), {}, std::nullopt);
  b.insert(b.end(), behind.begin(), behind.end());
  return b;
}

// The fixed user record of a USERS.SYS file's bytes.
inline std::span<uint8_t> user_record_of(std::vector<uint8_t>& file) {
  return std::span(file).subspan(users_sys_header::size, users_sys_record::size);
}
inline std::span<const uint8_t> user_record_of(const std::vector<uint8_t>& file) {
  return std::span(file).subspan(users_sys_header::size, users_sys_record::size);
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
