// Terminal key bytes to BIOS key words, including Esc told apart by time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keys.h"

namespace valtren {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

// The bytes a terminal sends and the key words expected once the Esc timeout has run out.
struct KeyCase {
  const char* why;
  std::string bytes;
  std::vector<uint16_t> keys;  // after the Esc timeout has run out
};

// A key word has the scan code in its high byte and the character in its low byte: 'a' is 0x1E61,
// while function and Alt keys have character 0. Unknown or out-of-range sequences give no key but
// are taken whole, so the letter after them decodes on its own.
const KeyCase key_cases[] = {
    {"F1 xterm", "\x1bOP", {keys::f1}},
    {"F1 rxvt", "\x1b[11~", {keys::f1}},
    {"F1 Linux console", "\x1b[[A", {keys::f1}},
    {"F4 xterm", "\x1bOS", {keys::f4}},
    {"F5", "\x1b[15~", {keys::f5}},
    {"F6 to F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {keys::f6, keys::f7, keys::f8, keys::f9, keys::f10}},
    {"Alt-F1 xterm", "\x1b[1;3P", {keys::alt_f1}},
    {"Alt-F2 xterm", "\x1b[1;3Q", {keys::alt_f2}},
    {"Alt-F9 and Alt-F10", "\x1b[20;3~\x1b[21;3~", {keys::alt_f9, keys::alt_f10}},
    {"Alt-F1 as ESC prefix", "\x1b\x1bOP", {keys::alt_f1}},
    {"Alt-F10 as ESC prefix", "\x1b\x1b[21~", {keys::alt_f10}},
    {"Shift-F1 and Ctrl-F1", "\x1b[1;2P\x1b[1;5P", {0x5400, 0x5E00}},
    {"F11 and F12", "\x1b[23~\x1b[24~", {0x8500, 0x8600}},
    {"Alt-letters", "\x1bx\x1bn\x1bh\x1b" "f\x1bt\x1b" "b",
     {keys::alt_x, keys::alt_n, keys::alt_h, keys::alt_f, keys::alt_t, keys::alt_b}},
    {"Alt with capital letter", "\x1bX", {keys::alt_x}},
    {"Alt-digit", "\x1b" "1\x1b" "0", {0x7800, 0x8100}},
    {"Ctrl-PgUp and Ctrl-PgDn", "\x1b[5;5~\x1b[6;5~", {keys::ctrl_pgup, keys::ctrl_pgdn}},
    {"Shift-Tab", "\x1b[Z", {keys::shift_tab}},
    {"cursor keys normal mode", "\x1b[A\x1b[B\x1b[D\x1b[C",
     {keys::up, keys::down, keys::left, keys::right}},
    {"cursor keys application mode", "\x1bOA\x1bOB\x1bOD\x1bOC",
     {keys::up, keys::down, keys::left, keys::right}},
    {"Home and End", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {keys::home, keys::end, keys::home, keys::end, keys::home, keys::end, keys::home, keys::end}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {keys::ins, keys::del, keys::pgup, keys::pgdn}},
    {"Ctrl-Left and Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
    {"Enter, Tab, Backspace as DEL and BS", "\r\t\x7f\b",
     {keys::enter, keys::tab, keys::backspace, keys::backspace}},
    {"letters with scan codes", "aA z", {0x1E61, 0x1E41, 0x3920, 0x2C7A}},
    {"digits and punctuation", "1!/?", {0x0231, 0x0221, 0x352F, 0x353F}},
    {"Ctrl-letter", "\x03", {0x2E03}},
    {"lone Esc after its timeout", "\x1b", {keys::esc}},
    {"two Escs", "\x1b\x1b", {keys::esc, keys::esc}},
    {"Esc then Enter is Alt-Enter", "\x1b\r", {0x1C00}},
    {"ESC [ going no further is Alt-[", "\x1b[", {0x1A00}},
    {"keys after an unknown sequence", "\x1b[99~x\x1b[200~y", {0x2D78, 0x1579}},
    {"huge parameter is no key", "\x1b[9999999999~x", {0x2D78}},
    // 4294967299 is 3 (Del) once wrapped to 32 bits.
    {"parameter past the int range never wraps into a key", "\x1b[4294967299~x", {0x2D78}},
    {"accented letter to CP437 with scan 0", "é", {0x0082}},
    {"character without a CP437 glyph is dropped", "€a", {0x1E61}},
};

// Runs each key_cases row as its own test.
class KeyDecoderTest : public testing::TestWithParam<KeyCase> {};

// All bytes are fed at t0 and drained at t0 + 1s, past the Esc timeout, so a pending Esc resolves
// too; the decoder must hold nothing afterwards.
TEST_P(KeyDecoderTest, DecodesToBiosKeyWords) {
  const KeyCase& c = GetParam();
  KeyDecoder decoder;
  Clock::time_point t0{};
  decoder.feed(c.bytes, t0);
  std::vector<uint16_t> got;
  while (auto key = decoder.next(t0 + 1s)) got.push_back(*key);
  EXPECT_EQ(got, c.keys);
  EXPECT_TRUE(decoder.empty());
}

// Test names allow only letters, digits and underscores, so every other character of why becomes
// '_'; the index keeps names unique.
INSTANTIATE_TEST_SUITE_P(Cases, KeyDecoderTest, testing::ValuesIn(key_cases),
                         [](const testing::TestParamInfo<KeyCase>& case_info) {
                           std::string name;
                           for (const char* p = case_info.param.why; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name + "_" + std::to_string(case_info.index);
                         });

// The modifier is far too large, yet the decoder must still take the sequence up to 'P', so the
// 'x' after it comes out as 0x2D78.
TEST(KeyDecoder, HugeModifierStillTakesTheWholeSequence) {
  KeyDecoder decoder;
  Clock::time_point t0{};
  decoder.feed("\x1b[1;99999999999Px", t0);
  auto f1 = decoder.next(t0);
  ASSERT_TRUE(f1);
  // F1 plain, shifted, with Ctrl or with Alt: the modifier is nonsense, the key is not.
  EXPECT_THAT(keys::scan_code(*f1), testing::AnyOf(0x3B, 0x54, 0x5E, 0x68));
  EXPECT_EQ(decoder.next(t0), 0x2D78);
  EXPECT_TRUE(decoder.empty());
}

// A sequence already whole comes back at t0 itself, with no deadline left set.
TEST(KeyDecoderTiming, SequencesCompleteWithoutWaitingForTheTimeout) {
  struct Case {
    std::string bytes;
    uint16_t key;
  } cases[] = {{"\x1bOP", keys::f1}, {"\x1b[21~", keys::f10}, {"\x1bh", keys::alt_h}, {"q", 0x1071}};
  for (const Case& c : cases) {
    // The trace shows the bytes after the first one, so the Esc does not garble the output.
    SCOPED_TRACE(c.bytes.substr(1));
    KeyDecoder decoder;
    Clock::time_point t0{};
    decoder.feed(c.bytes, t0);
    EXPECT_EQ(decoder.next(t0), c.key);
    EXPECT_FALSE(decoder.deadline());
  }
}

// A lone Esc gives nothing until the deadline; 1 ms before it still nothing, and at the deadline
// exactly it becomes Esc.
TEST(KeyDecoderTiming, LoneEscWaitsForItsTimeout) {
  KeyDecoder decoder;
  Clock::time_point t0{};
  decoder.feed("\x1b", t0);
  EXPECT_FALSE(decoder.next(t0));
  EXPECT_EQ(decoder.deadline(), t0 + KeyDecoder::default_esc_timeout);
  EXPECT_FALSE(decoder.next(t0 + KeyDecoder::default_esc_timeout - 1ms));
  EXPECT_EQ(decoder.next(t0 + KeyDecoder::default_esc_timeout), keys::esc);
  EXPECT_TRUE(decoder.empty());
}

// With a 500 ms timeout the Esc is still pending at 300 ms, so "OQ" at 400 ms completes it as F2.
TEST(KeyDecoderTiming, EscTimeoutCanBeSet) {
  KeyDecoder decoder;
  decoder.set_esc_timeout(500ms);
  Clock::time_point t0{};
  decoder.feed("\x1b", t0);
  EXPECT_FALSE(decoder.next(t0 + 300ms));
  decoder.feed("OQ", t0 + 400ms);  // a slow link still gives F2
  EXPECT_EQ(decoder.next(t0 + 400ms), keys::f2);
}

// The pieces are held across feeds, so the key comes only once 'P' arrives.
TEST(KeyDecoderTiming, SequenceSplitAcrossReadsBeforeTheTimeout) {
  KeyDecoder decoder;
  Clock::time_point t0{};
  decoder.feed("\x1b[", t0);
  EXPECT_FALSE(decoder.next(t0 + 10ms));
  decoder.feed("1;3", t0 + 20ms);
  EXPECT_FALSE(decoder.next(t0 + 20ms));
  decoder.feed("P", t0 + 30ms);
  EXPECT_EQ(decoder.next(t0 + 30ms), keys::alt_f1);
}

// The Esc comes out at 100 ms, so this test expects the default timeout to end by then; the 'h'
// fed afterwards is a plain letter, not Alt-H.
TEST(KeyDecoderTiming, EscThenLetterLaterIsEscAndLetter) {
  KeyDecoder decoder;
  Clock::time_point t0{};
  decoder.feed("\x1b", t0);
  EXPECT_EQ(decoder.next(t0 + 100ms), keys::esc);
  decoder.feed("h", t0 + 200ms);
  EXPECT_EQ(decoder.next(t0 + 200ms), 0x2368);
}

// The lead byte of "é" is held until its continuation byte arrives, which then decodes to CP437
// 0x82.
TEST(KeyDecoderTiming, HalfAUtf8CharacterWaits) {
  KeyDecoder decoder;
  Clock::time_point t0{};
  decoder.feed("\xC3", t0);
  EXPECT_FALSE(decoder.next(t0));
  decoder.feed("\xA9", t0 + 5ms);
  EXPECT_EQ(decoder.next(t0 + 5ms), 0x0082);
}

}  // namespace
}  // namespace valtren
