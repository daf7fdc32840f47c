// The socket link on a socket pair: Enter across reads, carrier loss,
// purges, batching, telnet on the wire and hang-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "link_test_support.h"
#include "platform/caller_link.h"
#include "platform/clock.h"
#include "tcp_pair.h"

namespace valtren {
namespace {

using namespace link_test;

// Fixture run once with a raw link and once with a telnet link, chosen by the bool test parameter.
class SocketLink : public ::testing::TestWithParam<bool> {
protected:
  // The link is built on fds[0] of a local stream socket pair and the test plays the caller on
  // fds[1]; the fixture never closes fds[0] itself.
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    peer_ = fds[1];
    auto opened = open_socket_link(fds[0], telnet());
    ASSERT_TRUE(opened) << opened.detail;
    link_ = std::move(opened.link);
    if (telnet()) {
      // In telnet mode the link writes an opening negotiation to the peer as it opens; draining it
      // here keeps it out of every later read_available check.
      EXPECT_EQ(read_available(peer_), std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12));
    }
  }
  void TearDown() override {
    link_.reset();
    // peer_ is -1 once close_peer has run, so a test that hangs up never closes the descriptor
    // twice.
    if (peer_ >= 0) close(peer_);
  }
  bool telnet() const { return GetParam(); }
  // receive returns 0 when no key is buffered, so this gathers everything readable now and stops
  // there; it relies on NUL never reaching the caller as a key.
  std::string receive_all() {
    std::string out;
    while (uint8_t b = link_->receive()) out += static_cast<char>(b);
    return out;
  }
  void close_peer() {
    close(peer_);
    peer_ = -1;
  }

  int peer_ = -1;
  std::unique_ptr<CallerLink> link_;
};

// The CR ends the first read and its LF arrives in the next one, yet the LF is still swallowed:
// "\ncd\n\x7f" gives "cd" and then one CR for the second LF, and DEL comes out as backspace.
TEST_P(SocketLink, EnterAcrossReadsIsOneKey) {
  EXPECT_EQ(link_->kind(), LinkKind::socket);
  write_text(peer_, "ab\r");
  EXPECT_EQ(receive_all(), "ab\r");
  write_text(peer_, "\ncd\n\x7f");
  EXPECT_EQ(receive_all(), "cd\r\b");
  EXPECT_EQ(link_->receive(), 0);
}

// Bytes written before the peer closed stay readable after carrier loss is seen.
TEST_P(SocketLink, CarrierLostWhenPeerCloses) {
  EXPECT_TRUE(link_->carrier_present());
  write_text(peer_, "q");
  close_peer();
  EXPECT_FALSE(link_->carrier_present());
  EXPECT_TRUE(link_->carrier_lost());
  EXPECT_EQ(link_->receive(), 'q') << "what came before the hang-up is still read";
  link_->send("into the void");
  link_->flush();  // must neither crash (SIGPIPE) nor block
  EXPECT_FALSE(link_->carrier_present());
}

// Writing to a peer that is already gone must end in lost carrier, not a blocked flush or a
// signal.
TEST_P(SocketLink, CarrierLostWhenPeerResetsWhileWeWrite) {
  close_peer();
  std::string big(100000, 'x');
  link_->send(big);
  link_->flush();
  EXPECT_FALSE(link_->carrier_present());
}

// The first purge drops bytes still in the kernel; the second drops bytes already read into the
// link, which input_waiting shows are there.
TEST_P(SocketLink, PurgeReceiveDiscardsWhatWasTyped) {
  write_text(peer_, "still in the kernel");
  link_->purge_receive();
  EXPECT_EQ(link_->receive(), 0);
  write_text(peer_, "read into the link\r");
  ASSERT_TRUE(link_->input_waiting());
  link_->purge_receive();
  EXPECT_EQ(link_->receive(), 0);
  // The Enter filter's state survives the purge, so this LF is still paired with the purged CR and
  // only "Y" arrives.
  write_text(peer_, "\nY");  // the LF belongs to the purged Enter
  EXPECT_EQ(receive_all(), "Y");
}

// purge_transmit leaves queued output in place, so the prompt is written ahead of the "\r\n" sent
// after it.
TEST_P(SocketLink, PurgeTransmitKeepsQueuedOutput) {
  link_->send("Enter amount: ");
  link_->purge_transmit();
  link_->purge_receive();
  link_->send("\r\n");
  link_->flush();
  std::string expected = "Enter amount: \r\n";
  EXPECT_EQ(read_available(peer_), expected);
}

// 2000 single-byte sends stay queued until flush, and the flush uses at most one write.
TEST_P(SocketLink, OutputWaitsForFlushAndIsBatched) {
  for (int i = 0; i < 2000; ++i) link_->send(static_cast<uint8_t>('a' + i % 26));
  EXPECT_FALSE(readable(peer_)) << "written before a flush";
  uint64_t before = link_->write_calls();
  link_->flush();
  EXPECT_LE(link_->write_calls() - before, 1u);
  std::string got = read_exactly(peer_, 2000);
  ASSERT_EQ(got.size(), 2000u);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(got[i], 'a' + i % 26) << "at " << i;
  EXPECT_TRUE(link_->transmit_empty());
}

// Without a reader on the other end the socket buffer would fill and the flush could stall, so a
// thread drains the peer meanwhile; fewer than 100 writes for 50000 bytes means an average of more
// than 500 bytes per write.
TEST_P(SocketLink, LargeOutputFlushesItselfInOrder) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += static_cast<char>('0' + i % 10);
  std::thread reader([&] { EXPECT_EQ(read_exactly(peer_, text.size()), text); });
  for (char c : text) link_->send(static_cast<uint8_t>(c));
  link_->flush();
  reader.join();
  EXPECT_LT(link_->write_calls(), 100u);
}

// The peer is still connected, so the link must shut the connection itself; the test clock not
// moving shows hang_up did not wait.
TEST_P(SocketLink, HangUpShutsTheConnectionAfterPendingOutput) {
  TestClock clock;
  link_->send("Automatic Disconnect....");
  int64_t started = clock.monotonic_ms();
  link_->hang_up(clock);
  EXPECT_FALSE(link_->carrier_present());
  EXPECT_TRUE(link_->dtr()) << "carrier went, so DTR is raised again";
  EXPECT_EQ(clock.monotonic_ms(), started) << "no wait once the carrier is gone";
  // read_exactly asks for 100 bytes but gets only the 24-byte message, because the connection ends
  // right after it.
  EXPECT_EQ(read_exactly(peer_, 100), "Automatic Disconnect....") << "then EOF";
}

// close may be called twice; the queued text still reaches the peer, and wait_fd gives -1
// afterwards.
TEST_P(SocketLink, CloseFlushes) {
  link_->send("Returning To BBS!!");
  link_->close();
  link_->close();
  EXPECT_EQ(read_exactly(peer_, 100), "Returning To BBS!!");
  EXPECT_FALSE(link_->carrier_present());
  EXPECT_EQ(link_->wait_fd(), -1);
}

// Names the two runs of each test "raw" and "telnet".
INSTANTIATE_TEST_SUITE_P(RawAndTelnet, SocketLink, ::testing::Bool(),
                         [](const auto& case_info) { return case_info.param ? "telnet" : "raw"; });

// Same fixture, but instantiated only with telnet on.
class TelnetLink : public SocketLink {};

// IAC IAC is one data byte 0xFF and the trailing lone IAC is held back; the next write completes
// it as a DO TTYPE, which is answered at once. The CR and its NUL come in separate writes and
// still make one Enter.
TEST_P(TelnetLink, IacStrippedAndDoubledAndAnswered) {
  write_text(peer_, "a\xff\xff" "b\xff");
  EXPECT_EQ(receive_all(), "a\xff" "b");
  write_text(peer_, "\xfd\x18" "c\r");  // the rest of IAC DO TTYPE, then data
  std::string crnul("\0", 1);
  write_text(peer_, crnul);
  EXPECT_EQ(receive_all(), "c\r");
  EXPECT_EQ(read_available(peer_), "\xff\xfc\x18");  // WONT TTYPE, flushed at once
  // Outgoing 0xFF is doubled on the wire.
  link_->send("\xff!");
  link_->flush();
  EXPECT_EQ(read_available(peer_), "\xff\xff!");
}

// A command cut off by purge_receive is still parsed when its last bytes arrive, so "y" comes
// through as data and the WILL gets its answer.
TEST_P(TelnetLink, PurgeKeepsAHalfReadCommandUnderstood) {
  write_text(peer_, "x\xff");
  link_->purge_receive();
  write_text(peer_, "\xfb\x03y");  // WILL SGA completes the command
  EXPECT_EQ(receive_all(), "y");
  EXPECT_EQ(read_available(peer_), "\xff\xfd\x03");
}

INSTANTIATE_TEST_SUITE_P(Telnet, TelnetLink, ::testing::Values(true));

// Covers an invalid descriptor, a number that is probably unopened, a pipe and a datagram socket;
// each must fail with bad_socket and exit status 9.
TEST(SocketLinkOpen, RefusesWhatIsNotAStreamSocket) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int udp = socket(AF_INET, SOCK_DGRAM, 0);
  for (int fd : {-1, 999, pipe_fds[0], udp}) {
    SCOPED_TRACE(fd);
    auto opened = open_socket_link(fd, false);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, OpenError::bad_socket);
    EXPECT_EQ(opened.exit_status(), 9);
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  close(udp);
}

// Both ends must be close-on-exec; only the TCP one is checked for TCP_NODELAY, since a local
// socket has no such option.
TEST(SocketLinkOpen, TakesStreamSocketsTcpWithoutDelayAndKeepsThemFromChildren) {
  TcpPair tcp;
  ASSERT_GE(tcp.host, 0);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  struct Case {
    int fd;
    bool tcp;
    const char* reason;
  };
  for (const Case& c : {Case{tcp.host, true, "a TCP connection"},
                        Case{pair[0], false, "a local stream socket"}}) {
    SCOPED_TRACE(c.reason);
    auto opened = open_socket_link(c.fd, false);
    ASSERT_TRUE(opened) << opened.detail;
    EXPECT_EQ(fcntl(c.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    if (c.tcp) {
      int nodelay = 0;
      socklen_t length = sizeof nodelay;
      ASSERT_EQ(getsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &length), 0);
      EXPECT_NE(nodelay, 0);
    }
    opened.link->send("hello");
    opened.link->flush();
    EXPECT_EQ(read_available(c.tcp ? tcp.caller : pair[1], 1000), "hello");
  }
  // Only the far ends are closed here; the near ends were passed to the links.
  close(pair[1]);
  close(tcp.caller);
}

}  // namespace
}  // namespace valtren
