// The charset stage: the filter as tables of byte strings, and a telnet
// link on a socket pair with UTF-8 chosen, where translation, escape
// sequences, 0xFF doubling and split characters meet.
#include "platform/charset_filter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "link_test_support.h"
#include "platform/caller_link.h"

namespace valtren {
namespace {

using namespace link_test;

// Views the text's bytes as unsigned, without copying them.
std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// One filter takes every piece, so a sequence or character split across pieces is joined up as in
// one call.
std::string encoded(const std::vector<std::string>& pieces) {
  CharsetFilter filter;
  std::string out;
  for (const std::string& piece : pieces) filter.encode(bytes(piece), out);
  return out;
}

// Same as encoded, but in the typed direction.
std::string decoded(const std::vector<std::string>& pieces) {
  CharsetFilter filter;
  std::string out;
  for (const std::string& piece : pieces) filter.decode(bytes(piece), out);
  return out;
}

TEST(CharsetFilter, BoardBytesLeaveAsUtf8WithSequencesUntouched) {
  struct Case {
    const char* why;
    std::vector<std::string> in;
    std::string out;
  } cases[] = {
      {"ASCII as it is", {"Hello, 42!"}, "Hello, 42!"},
      {"frames, shades, accents", {"\xc9\xcd\xbb\xb0\xb1\xb2\x82\xe1"}, "╔═╗░▒▓éß"},
      {"the controls a terminal acts on", {std::string("\a\b\t\n\f\r\x1a\0\x7f", 9)},
       std::string("\a\b\t\n\f\r\x1a\0\x7f", 9)},
      {"the other low bytes are their glyphs", {"\x01\x10\x0e"}, "☺►♫"},
      {"a colour sequence, then text", {"\x1b[1;33;40m\xcd"}, "\x1b[1;33;40m═"},
      {"a sequence split anywhere", {"\x1b", "[2", "J", "\xb0"}, "\x1b[2J░"},
      {"a two-byte sequence", {"\x1b" "7\xb1\x1b" "8"}, "\x1b" "7▒\x1b" "8"},
      {"an intermediate sequence", {"\x1b(B\xdb"}, "\x1b(B█"},
      {"a control inside a sequence acts and the sequence goes on",
       {"\x1b[1\r;2H\x01"}, "\x1b[1\r;2H☺"},
      {"CAN cancels a sequence", {"\x1b[1\x18\x01"}, "\x1b[1\x18☺"},
      {"ESC restarts a sequence", {"\x1b[1\x1b[0m\xc4"}, "\x1b[1\x1b[0m─"},
      {"a high byte ends a malformed sequence and is text", {"\x1b[1\xcd" "A"}, "\x1b[1═A"},
      {"a high byte right after ESC is text", {"\x1b\xcd"}, "\x1b═"},
      {"0xFF is the no-break space", {"\xff"}, "\u00a0"},
  };
  // Each case goes from CP437 bytes out to UTF-8, with escape sequences copied as they are.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(encoded(c.in), c.out);
  }
}

TEST(CharsetFilter, TypedUtf8ComesBackAsCp437) {
  struct Case {
    const char* why;
    std::vector<std::string> in;
    std::string out;
  } cases[] = {
      {"ASCII and controls as they are", {"ab\r\x7f\x1b[A"}, "ab\r\x7f\x1b[A"},
      {"accents", {"Ren\xc3\xa9 M\xc3\xbcller"}, "Ren\x82 M\x81ller"},
      {"a frame character", {"\xe2\x95\x90"}, "\xcd"},
      {"split across reads, byte by byte", {"\xe2", "\x95", "\x90", "x"}, "\xcdx"},
      {"no CP437 form", {"\xe2\x82\xac|\xf0\x9f\x98\x80|"}, "?|?|"},
      {"a glyph of a control byte is no key", {"\xe2\x98\xba\xe2\x8c\x82"}, "??"},
      {"a stray continuation byte", {"a\x80" "b"}, "a?b"},
      {"a cut character, then Enter", {"\xc3\r"}, "?\r"},
      {"a cut character, then another", {"\xe2\x95\xc3\xa9"}, "?\x82"},
      {"overlong forms", {"\xc0\xaf\xe0\x80\xaf"}, "???"},
      {"a surrogate", {"\xed\xa0\x80"}, "?"},
      {"bytes no UTF-8 has", {"\xf8\xfe\xff"}, "???"},
      {"beyond U+10FFFF", {"\xf4\x90\x80\x80"}, "?"},
  };
  // Each case goes from UTF-8 typed in to CP437 bytes; a character with no CP437 form, or a
  // malformed one, becomes '?'.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(decoded(c.in), c.out);
  }
}

TEST(CharsetFilter, EveryGlyphSurvivesTheRoundTrip) {
  // What the board shows, typed back by a UTF-8 terminal, is the same byte.
  for (int b = 0x80; b < 0x100; ++b) {
    SCOPED_TRACE(b);
    const std::string one(1, static_cast<char>(b));
    // Only 0x80 to 0xFF are checked, because some low bytes pass as controls and the glyphs of
    // others do not come back as keys.
    EXPECT_EQ(decoded({encoded({one})}), one);
  }
}

TEST(CharsetFilter, NamesAreTaken) {
  EXPECT_EQ(parse_charset("cp437"), Charset::cp437);
  EXPECT_EQ(parse_charset("UTF8"), Charset::utf8);
  // Names are matched without regard to case, and the hyphen in UTF-8 is optional.
  EXPECT_EQ(parse_charset("utf-8"), Charset::utf8);
  EXPECT_EQ(parse_charset("latin1"), std::nullopt);
  EXPECT_EQ(parse_charset(""), std::nullopt);
}

// A telnet link in UTF-8: the stage sits between the door and telnet.
class Utf8TelnetLink : public ::testing::Test {
protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    peer_ = fds[1];
    // The true argument opens the link as telnet, so output passes through telnet escaping after
    // the charset stage.
    auto opened = open_socket_link(fds[0], true);
    ASSERT_TRUE(opened) << opened.detail;
    link_ = std::move(opened.link);
    link_->use_charset(Charset::utf8);
    // The 12 bytes the link sends on opening are consumed, so later reads see only the test's
    // output.
    read_exactly(peer_, 12);  // the offers
  }
  void TearDown() override {
    link_.reset();
    close(peer_);
  }
  std::string receive_all() {
    // Reads until no input is waiting, so a character still incomplete gives nothing rather than a
    // block.
    std::string out;
    while (link_->input_waiting()) out += static_cast<char>(link_->receive());
    return out;
  }
  int peer_ = -1;
  std::unique_ptr<CallerLink> link_;
};

TEST_F(Utf8TelnetLink, OutputIsTranslatedThenEscapedForTelnet) {
  link_->send("\x1b[0m\xc9\xcd\xff!");
  link_->flush();
  // The no-break space is C2 A0: no 0xFF leaves, none is doubled.
  EXPECT_EQ(read_available(peer_, 1000), "\x1b[0m╔═\u00a0!");
}

TEST_F(Utf8TelnetLink, TypedUtf8BetweenTelnetCommandsArrivesAsCp437) {
  // É split by a telnet command and across writes, then Enter as CR NUL.
  write_text(peer_, "\xc3");
  // The lead byte alone gives no key yet.
  EXPECT_EQ(receive_all(), "");
  write_text(peer_, std::string("\xff\xf1\x89\r\0", 5));
  // The telnet command is taken out of the stream before decoding, so \x89 completes É as 0x90,
  // and CR NUL arrives as a single CR.
  EXPECT_EQ(receive_all(), "\x90\r");
}

TEST_F(Utf8TelnetLink, APurgeInsideACharacterTakesItsRestToo) {
  write_text(peer_, "a\xe2\x95");
  link_->purge_receive();
  write_text(peer_, "\x90" "b\xc3\xa9");
  // The purge drops the a, the two bytes already received and the \x90 that finishes that
  // character, so only b and é (0x82) remain.
  EXPECT_EQ(receive_all(), "b\x82");
}

TEST(CharsetFilter, AForgottenCharacterGivesNoKeyWholeOrCut) {
  for (const std::string& rest : {std::string("\x90x"), std::string("x")}) {
    SCOPED_TRACE(rest);
    CharsetFilter filter;
    std::string out;
    filter.decode(bytes("\xe2\x95"), out);
    filter.forget_character();
    // After forget_character, a following continuation byte is dropped and a new character gives
    // no '?' for the one that was cut.
    filter.decode(bytes(rest), out);
    EXPECT_EQ(out, "x");
  }
}

TEST_F(Utf8TelnetLink, AScreenOfFramesLeavesInOneWrite) {
  // 2000 frame characters are 6000 bytes on the line: still one batch.
  const uint64_t before = link_->write_calls();
  // Each send only queues bytes; no write happens before the flush.
  for (int i = 0; i < 2000; ++i) link_->send(static_cast<uint8_t>(0xCD));
  EXPECT_EQ(link_->write_calls(), before);
  link_->flush();
  EXPECT_EQ(link_->write_calls() - before, 1u);
  // Each 0xCD becomes three bytes of UTF-8, so 2000 of them make 6000 bytes, and one write carries
  // them all.
  EXPECT_EQ(read_exactly(peer_, 6000).size(), 6000u);
}

}  // namespace
}  // namespace valtren
