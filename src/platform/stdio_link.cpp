// The caller on standard input and output: raw bytes or telnet (inetd's
// convention), carrier lost at EOF of input or a broken output pipe. A
// terminal's settings and both descriptors' flags are put back as found;
// a socket's are never changed.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/link_device.h"

namespace valtren {

namespace {

bool is_stream_socket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

class StdioDevice : public LinkDevice {
public:
  StdioDevice(int in_fd, int out_fd, bool socket, bool tty_changed, const termios& original,
              int in_flags, int out_flags, bool reads_without_blocking)
      : LinkDevice(in_fd, out_fd),
        socket_(socket),
        tty_changed_(tty_changed),
        original_(original),
        in_flags_(in_flags),
        out_flags_(out_flags),
        reads_without_blocking_(reads_without_blocking) {}
  LinkKind kind() const override { return LinkKind::stdio; }

  // No DTR: dropping it ends the conversation (and a socket's connection).
  void set_dtr(bool up) override {
    if (up || gone()) return;
    if (socket_) shutdown(out_fd_, SHUT_RDWR);
    mark_gone();
  }

  // The descriptors stay open: they belong to the process, not the link.
  void close() override {
    if (tty_changed_) tcsetattr(in_fd_, TCSANOW, &original_);
    tty_changed_ = false;
    // The flags belong to descriptions the host shares with us; output
    // first, so that input wins where both are one description.
    if (out_flags_ >= 0) fcntl(out_fd_, F_SETFL, out_flags_);
    if (in_flags_ >= 0) fcntl(in_fd_, F_SETFL, in_flags_);
    in_flags_ = out_flags_ = -1;
    mark_gone();
  }

protected:
  bool is_socket() const override { return socket_; }
  bool reads_without_blocking() const override { return reads_without_blocking_; }

private:
  bool socket_;  // a stream socket both ways: each call says it must not wait
  bool tty_changed_;
  termios original_;
  int in_flags_;
  int out_flags_;
  bool reads_without_blocking_;
};

LinkOpen closed_descriptors() {
  LinkOpen result;
  result.error = OpenError::stdio_failed;
  result.detail = "standard input or output is closed";
  return result;
}

}  // namespace

LinkOpen open_stdio_link(int in_fd, int out_fd, bool telnet) {
  // A TCP connection handed over: output is batched here already, and
  // Nagle would only hold back the echo. Anything else refuses the option
  // harmlessly, and the refusal tells whether the output is a socket.
  int one = 1;
  const bool tcp = setsockopt(out_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
  const int refusal = tcp ? 0 : errno;
  if (refusal == EBADF) return closed_descriptors();
  // A stream socket both ways (inetd, socat, a systemd socket) is read and
  // written with calls that never wait: the descriptions the host shares
  // with us keep the flags it gave them, and a broken connection is not a
  // signal.
  if (refusal != ENOTSOCK && (tcp || is_stream_socket(out_fd)) &&
      (in_fd == out_fd || is_stream_socket(in_fd))) {
    LinkOpen result;
    result.link = std::make_unique<CallerLink>(
        std::make_unique<StdioDevice>(in_fd, out_fd, true, false, termios{}, -1, -1, true), telnet);
    return result;
  }
  const int in_flags = fcntl(in_fd, F_GETFL);
  const int out_flags = fcntl(out_fd, F_GETFL);
  if (in_flags < 0 || out_flags < 0) return closed_descriptors();
  // A caller who goes away must show as a lost carrier, not kill the door.
  signal(SIGPIPE, SIG_IGN);
  termios original{};
  // Only a terminal has settings to change: a pipe is taken as it is.
  const bool is_tty = isatty(in_fd);
  bool tty = is_tty && tcgetattr(in_fd, &original) == 0;
  if (tty) {
    termios raw = original;
    cfmakeraw(&raw);  // VMIN 1: an empty read is EAGAIN, not 0
    tty = tcsetattr(in_fd, TCSANOW, &raw) == 0;
  }
  // Output never blocks: a caller who stops reading must not hold the door
  // in a write.
  fcntl(out_fd, F_SETFL, out_flags | O_NONBLOCK);
  const bool in_nonblocking = fcntl(in_fd, F_SETFL, in_flags | O_NONBLOCK) == 0;
  // Then a read with nothing waiting says EAGAIN, and EOF is 0: reading
  // needs no poll() first. A terminal left in a mode of its own (VMIN 0)
  // reads 0 for "nothing yet" and is asked with poll() as before.
  const bool reads_without_blocking = in_nonblocking && (!is_tty || tty);
  LinkOpen result;
  result.link = std::make_unique<CallerLink>(
      std::make_unique<StdioDevice>(in_fd, out_fd, false, tty, original, in_flags, out_flags,
                                    reads_without_blocking),
      telnet);
  return result;
}

}  // namespace valtren
