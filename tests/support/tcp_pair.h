// A loopback TCP connection made by a test: the caller's end and the end a
// host accepted and hands over (without close-on-exec, as inetd's). The
// test closes them, or gives them to what does.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

struct TcpPair {
  int host = -1;    // what the door is given
  int caller = -1;  // the caller's end
  TcpPair() {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(caller, reinterpret_cast<sockaddr*>(&address), length) == 0)
        host = accept(listener, nullptr, nullptr);
    }
    close(listener);
  }
};
