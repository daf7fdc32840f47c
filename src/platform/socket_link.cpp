// The caller on a TCP connection: a socket the host hands over (raw or
// telnet), or one caller accepted on HOST:PORT (always telnet).
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/link_device.h"

namespace valtren {

namespace {

class SocketDevice : public LinkDevice {
public:
  explicit SocketDevice(int fd) : LinkDevice(fd, fd) {}
  LinkKind kind() const override { return LinkKind::socket; }

  // A socket has no DTR to raise again: dropping it ends the connection.
  void set_dtr(bool up) override {
    if (up || in_fd_ < 0) return;
    shutdown(in_fd_, SHUT_RDWR);
    mark_gone();
  }

  void close() override {
    if (in_fd_ < 0) return;
    ::close(in_fd_);
    in_fd_ = out_fd_ = -1;
    mark_gone();
  }

protected:
  bool is_socket() const override { return true; }
};

LinkOpen failure(OpenError error, std::string detail) {
  LinkOpen result;
  result.error = error;
  result.detail = std::move(detail);
  return result;
}

// HOST:PORT or [HOST]:PORT; the host must be given.
bool split_host_port(std::string_view text, std::string& host, std::string& port) {
  size_t colon;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return false;
    host = text.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = text.substr(0, colon);
  }
  port = text.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  int number = std::stoi(port);
  return number >= 1 && number <= 65535;
}

}  // namespace

LinkOpen open_socket_link(int fd, bool telnet) {
  // Output is batched here already; Nagle would only delay the echo. Only
  // a TCP connection, always a stream, takes the option, so a socket that
  // takes it needs no further question.
  int one = 1;
  if (fd < 0 || setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
    int type = 0;
    socklen_t length = sizeof type;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
      return failure(OpenError::bad_socket, "descriptor " + std::to_string(fd) + " is not a socket");
    if (type != SOCK_STREAM)
      return failure(OpenError::bad_socket, "descriptor " + std::to_string(fd) + " is not a stream");
  }
  // A DOS shell started by the door must not inherit the caller
  // (close-on-exec is the only descriptor flag there is).
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  LinkOpen result;
  result.link = std::make_unique<CallerLink>(std::make_unique<SocketDevice>(fd), telnet);
  return result;
}

LinkOpen open_listen_link(std::string_view host_port) {
  std::string host, port;
  if (!split_host_port(host_port, host, port))
    return failure(OpenError::bad_address, "expected HOST:PORT, got \"" + std::string(host_port) + "\"");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0)
    return failure(OpenError::bad_address, host + ": " + gai_strerror(rc));

  int listener = -1;
  std::string why = "no address";
  for (addrinfo* a = found; a && listener < 0; a = a->ai_next) {
    listener = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (listener < 0) continue;
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listener, a->ai_addr, a->ai_addrlen) != 0 || listen(listener, 1) != 0) {
      why = std::strerror(errno);
      ::close(listener);
      listener = -1;
    }
  }
  freeaddrinfo(found);
  if (listener < 0) return failure(OpenError::listen_failed, std::string(host_port) + ": " + why);

  int fd;
  do {
    fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
  int err = errno;
  ::close(listener);  // one caller only
  if (fd < 0) return failure(OpenError::accept_failed, std::strerror(err));
  return open_socket_link(fd, true);
}

}  // namespace valtren
