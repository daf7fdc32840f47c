// --listen HOST:PORT: one caller accepted and spoken to in telnet; addresses
// that cannot be used are refused with their own codes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "link_test_support.h"
#include "platform/caller_link.h"

namespace valtren {
namespace {

using namespace link_test;

// A port nobody listens on at the moment.
int free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  close(s);
  return ntohs(a.sin_port);
}

int connect_to(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Until the link listens, for at most 10 seconds.
  for (int tries = 0; tries < 1000; ++tries) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    close(s);
    usleep(10000);
  }
  ADD_FAILURE() << "nothing listened on 127.0.0.1:" << port << " within 10 s";
  return -1;
}

TEST(ListenLink, AcceptsOneCallerInTelnet) {
  int port = free_port();
  auto pending = std::async(std::launch::async, [port] {
    return open_listen_link("127.0.0.1:" + std::to_string(port));
  });
  int caller = connect_to(port);
  ASSERT_GE(caller, 0);  // the link's accept still waits: the test's time-out ends it
  LinkOpen opened = pending.get();
  ASSERT_TRUE(opened) << opened.detail;
  EXPECT_EQ(read_exactly(caller, 12), std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12));
  write_text(caller, "\xff\xfd\x01" "hi\r\n");
  EXPECT_TRUE(opened.link->input_waiting());
  EXPECT_EQ(opened.link->receive(), 'h');
  EXPECT_EQ(opened.link->receive(), 'i');
  EXPECT_EQ(opened.link->receive(), '\r');
  EXPECT_EQ(opened.link->receive(), 0);

  // The listening socket is closed: a second caller is turned away.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int second = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(connect(second, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  close(second);
  close(caller);
  EXPECT_FALSE(opened.link->carrier_present());
}

TEST(ListenLink, UnusableAddressesRefused) {
  struct Case {
    std::string address;
    OpenError error;
  } cases[] = {
      {"2323", OpenError::bad_address},
      {":2323", OpenError::bad_address},  // the host must be named
      {"127.0.0.1:", OpenError::bad_address},
      {"127.0.0.1:0", OpenError::bad_address},
      {"127.0.0.1:65536", OpenError::bad_address},
      {"127.0.0.1:23x", OpenError::bad_address},
      {"[::1]2323", OpenError::bad_address},
      {"no.such.host.invalid:2323", OpenError::bad_address},
      {"192.0.2.1:2323", OpenError::listen_failed},  // not an address of this machine
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto opened = open_listen_link(c.address);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, c.error);
  }
}

TEST(ListenLink, PortInUseRefused) {
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t length = sizeof a;
  getsockname(holder, reinterpret_cast<sockaddr*>(&a), &length);
  auto opened = open_listen_link("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  EXPECT_EQ(opened.error, OpenError::listen_failed);
  close(holder);
}

}  // namespace
}  // namespace valtren
