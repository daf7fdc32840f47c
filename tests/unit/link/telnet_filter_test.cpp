// The telnet filter and the Enter filter as tables of byte strings.
#include "platform/telnet_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/enter_filter.h"

namespace valtren {
namespace {

// A view over the string's own bytes, with no copy: it is valid only while s lives, which holds
// here because each call uses it within the same full expression.
std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Octal-free spelling of the protocol bytes, so the tables read.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe",
                  SB = "\xfa", SE = "\xf0", NOP = "\xf1";
// BINARY needs the count form because a string built from "\0" stops at the NUL and comes out
// empty.
const std::string ECHO_ = std::string(1, '\x01'), SGA = "\x03", BINARY = std::string(1, '\0'),
                  TTYPE = "\x18", NAWS = "\x1f";

TEST(TelnetFilter, StartOffersEchoSuppressGoAheadAndBinary) {
  TelnetFilter filter;
  EXPECT_EQ(filter.start(),
            IAC + WILL + ECHO_ + IAC + WILL + SGA + IAC + WILL + BINARY + IAC + DO + BINARY);
}

// Each case feeds its chunks in order to a single filter, so a command split over several chunks
// tests the state the filter carries between calls; data and reply collect over all the feeds.
TEST(TelnetFilter, SplitsDataFromCommands) {
  struct Case {
    const char* why;
    std::vector<std::string> feeds;
    std::string data, reply;
  } cases[] = {
      {"plain data", {"hello"}, "hello", ""},
      {"IAC IAC is a data 0xFF", {"a" + IAC + IAC + "b"}, "a\xff" "b", ""},
      {"IAC IAC split", {"a" + IAC, IAC + "b"}, "a\xff" "b", ""},
      {"NOP dropped", {"a" + IAC + NOP + "b"}, "ab", ""},
      {"command split byte by byte", {IAC, WILL, SGA, "x"}, "x", IAC + DO + SGA},
      {"subnegotiation dropped", {"x" + IAC + SB + TTYPE + BINARY + "ANSI" + IAC + SE + "y"}, "xy", ""},
      {"subnegotiation split, 0xFF inside",
       {IAC + SB + NAWS + BINARY, "\x50" + IAC, IAC + BINARY + IAC, SE + "z"}, "z", ""},
      {"SB ended by a command", {IAC + SB + TTYPE + "q" + IAC + WILL + SGA + "k"}, "k", IAC + DO + SGA},
      {"CR NUL passed on for the Enter filter", {std::string("a\r\0", 3)}, std::string("a\r\0", 3), ""},
      {"our offer accepted: no answer", {IAC + DO + ECHO_ + IAC + DO + SGA}, "", ""},
      {"our offer refused: no answer", {IAC + DONT + ECHO_}, "", ""},
      {"unsupported DO refused once", {IAC + DO + TTYPE, IAC + DO + TTYPE}, "", IAC + WONT + TTYPE},
      {"unsupported WILL refused once", {IAC + WILL + NAWS + IAC + WILL + NAWS}, "", IAC + DONT + NAWS},
      {"our BINARY offers accepted: no answer, also when said twice",
       {IAC + DO + BINARY + IAC + DO + BINARY + IAC + WILL + BINARY + IAC + WILL + BINARY}, "", ""},
      {"BINARY refused both ways, then asked for: agreed once",
       {IAC + DONT + BINARY + IAC + WONT + BINARY,
        IAC + DO + BINARY + IAC + DO + BINARY + IAC + WILL + BINARY + IAC + WILL + BINARY},
       "", IAC + WILL + BINARY + IAC + DO + BINARY},
      {"WILL then WONT SGA", {IAC + WILL + SGA, IAC + WONT + SGA, IAC + WONT + SGA}, "",
       IAC + DO + SGA + IAC + DONT + SGA},
      {"DONT after DO ECHO is acknowledged", {IAC + DO + ECHO_ + IAC + DONT + ECHO_}, "",
       IAC + WONT + ECHO_},
      {"refused offer asked for again", {IAC + DONT + ECHO_ + IAC + DO + ECHO_}, "", IAC + WILL + ECHO_},
      {"WONT for what was never on", {IAC + WONT + NAWS + IAC + DONT + TTYPE}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TelnetFilter filter;
    // start's output is thrown away, but the call lets the filter know what it has offered, which
    // the "our offer" cases depend on.
    filter.start();
    std::string data, reply;
    for (const auto& feed : c.feeds) filter.receive(bytes(feed), data, reply);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(reply, c.reply);
  }
}

// Two filters answer each other; every round carries both sets of replies across, and settling in
// under 10 rounds with no data shows that neither answers a reply with a new request.
TEST(TelnetFilter, TwoEndsNegotiateToSilence) {
  TelnetFilter a, b;
  std::string to_b = a.start(), to_a = b.start();
  int rounds = 0;
  while ((!to_a.empty() || !to_b.empty()) && rounds < 10) {
    std::string data, next_to_a, next_to_b;
    b.receive(bytes(to_b), data, next_to_a);
    a.receive(bytes(to_a), data, next_to_b);
    EXPECT_EQ(data, "");
    to_a = next_to_a;
    to_b = next_to_b;
    ++rounds;
  }
  EXPECT_LT(rounds, 10) << "negotiation did not settle";
}

// Each 0xFF becomes two, so the 5 input bytes, three of them 0xFF, become 8.
TEST(TelnetFilter, EncodeDoublesIac) {
  std::string out;
  TelnetFilter::encode(bytes("a\xff" "b\xff\xff"), out);
  EXPECT_EQ(out, "a\xff\xff" "b\xff\xff\xff\xff");
}

// The filter gets one byte at a time: a CR followed by LF or NUL yields one CR, a lone LF is also
// Enter, so "\r\n\n" gives two Enters because the second LF has no CR before it.
TEST(EnterFilter, EnterAndBackspaceMadeUniform) {
  struct Case {
    const char* why;
    std::string in, out;
  } cases[] = {
      {"CR LF", "a\r\nb", "a\rb"},
      {"CR NUL", std::string("a\r\0b", 4), "a\rb"},
      {"lone LF", "a\nb", "a\rb"},
      {"lone CR", "a\rb", "a\rb"},
      {"two CRs are two Enters", "\r\r", "\r\r"},
      {"CR LF then a lone LF", "\r\n\n", "\r\r"},
      {"CR LF LF twice", "\r\n\r\n", "\r\r"},
      {"DEL is backspace", "x\x7fy", "x\by"},
      {"BS stays", "x\by", "x\by"},
      {"NUL is no key", std::string("a\0b", 3), "ab"},
      {"8-bit bytes pass", "\x80\xe9\xff", "\x80\xe9\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EnterFilter filter;
    std::string out;
    for (unsigned char b : c.in) filter.feed(b, out);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
}  // namespace valtren
