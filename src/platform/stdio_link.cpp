// The caller on standard input and output: raw bytes, carrier lost at EOF of
// input or a broken output pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "platform/link_device.h"

namespace valtren {

namespace {

bool is_socket_fd(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

class StdioDevice : public LinkDevice {
public:
  StdioDevice(int in_fd, int out_fd, bool tty_changed, const termios& original)
      : LinkDevice(in_fd, out_fd), tty_changed_(tty_changed), original_(original) {}
  LinkKind kind() const override { return LinkKind::stdio; }

  // No DTR: dropping it ends the conversation (and a socket's connection).
  void set_dtr(bool up) override {
    if (up || gone()) return;
    if (is_socket_fd(out_fd_)) shutdown(out_fd_, SHUT_RDWR);
    mark_gone();
  }

  // The descriptors stay open: they belong to the process, not the link.
  void close() override {
    if (tty_changed_) tcsetattr(in_fd_, TCSANOW, &original_);
    tty_changed_ = false;
    mark_gone();
  }

private:
  bool tty_changed_;
  termios original_;
};

}  // namespace

LinkOpen open_stdio_link(int in_fd, int out_fd) {
  if (fcntl(in_fd, F_GETFL) < 0 || fcntl(out_fd, F_GETFL) < 0) {
    LinkOpen result;
    result.error = OpenError::stdio_failed;
    result.detail = "standard input or output is closed";
    return result;
  }
  // A caller who goes away must show as a lost carrier, not kill the door.
  signal(SIGPIPE, SIG_IGN);
  termios original{};
  bool tty = isatty(in_fd) && tcgetattr(in_fd, &original) == 0;
  if (tty) {
    termios raw = original;
    cfmakeraw(&raw);
    tty = tcsetattr(in_fd, TCSANOW, &raw) == 0;
  }
  LinkOpen result;
  result.link =
      std::make_unique<CallerLink>(std::make_unique<StdioDevice>(in_fd, out_fd, tty, original), false);
  return result;
}

}  // namespace valtren
