// read_line and the keys that reach it, in process: what is kept, what is
// echoed to each side, what rings the caller's bell.
#include <gtest/gtest.h>

#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/chat.h"
#include "door/console_state.h"
#include "in_process.h"
#include "platform/keys.h"

namespace valtren::testing {
namespace {

struct RemoteCase {
  int max_chars;
  std::string typed;    // by the caller, after the question
  std::string answer;
  std::string echoed;   // what the caller receives back
  const char* why;
};

class RemoteReadLine : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(RemoteReadLine, KeepsEchoesAndRings) {
  const RemoteCase& c = GetParam();
  InProcessDoor door;
  door.connect_caller();
  door.caller_types("typed ahead");  // before the question: thrown away
  door.keys.on_first_look = [&] { door.caller_types(c.typed); };
  EXPECT_EQ(read_line(door.io, door.figures, c.max_chars), c.answer);
  EXPECT_EQ(door.caller_received(), c.echoed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteReadLine,
    ::testing::Values(
        RemoteCase{2, "ABC\r", "AB", "AB\a", "a third key on a full answer rings"},
        RemoteCase{5, "12\x1b", "12", "12", "Escape ends the answer as Enter does"},
        RemoteCase{5, "\b\bX\r", "X", "X", "backspace on an empty answer sends nothing"},
        RemoteCase{5, "XY\bZ\r", "XZ", "XY\bZ", "backspace removes the last character"},
        RemoteCase{5, "A\x01\xfe" "B\r", "AB", "A\a\aB", "control and high bytes ring"},
        RemoteCase{5, "XY\x7fZ\r", "XZ", "XY\bZ", "DEL from the caller is a backspace"},
        RemoteCase{9, "12\n", "12", "12", "a lone LF is Enter"},
        RemoteCase{9, "12\r\n", "12", "12", "CR LF is one Enter"}),
    [](const auto& case_info) { return "case" + std::to_string(case_info.index); });

TEST(ReadLine, LocalKeysInRemoteModeAreEchoedLikeTheCallersAndSysopKeysRunAtOnce) {
  InProcessDoor door;
  door.connect_caller();
  door.keys.push('4');
  door.keys.push(keys::alt_h);  // next status page: runs inside the question
  door.keys.push('2');
  door.keys.push(keys::enter);
  EXPECT_EQ(read_line(door.io, door.figures, 5), "42");
  EXPECT_EQ(door.caller_received(), "42");
  EXPECT_EQ(door.console.status_page, 1);
  EXPECT_EQ(door.screen.attribute(), 0x0F) << "typing at the local keyboard writes bright white";
}

TEST(ReadLine, LocalModeKeepsTheFirstKeysAndEndsOnTheOneTooMany) {
  struct Case {
    int max_chars;
    std::vector<uint16_t> keys;
    std::string answer;
  } cases[] = {
      {1, {'Y', 'N'}, "Y"},
      {3, {'a', 'b', keys::enter}, "ab"},
      {3, {'a', keys::backspace, 'c', keys::enter}, "c"},
      {3, {keys::backspace, 'c', keys::enter}, "c"},
      {3, {'a', keys::esc, 'b', keys::enter}, "a\x1b" "b"},  // no filter in local mode
      {2, {keys::f3, 'x', keys::enter}, "x"},               // a key without an action
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    InProcessDoor door;
    door.io.local_mode = true;
    for (uint16_t k : c.keys) door.keys.push(k);
    EXPECT_EQ(read_line(door.io, door.figures, c.max_chars), c.answer);
  }
}

TEST(ReadLine, LocalModeEchoesOnTheScreenAndErasesWithBackspace) {
  InProcessDoor door;
  door.io.local_mode = true;
  door.screen.write("Amount? ");
  for (uint16_t k : {uint16_t('1'), uint16_t('2'), keys::backspace, uint16_t('5'), keys::enter})
    door.keys.push(k);
  EXPECT_EQ(read_line(door.io, door.figures, 5), "15");
  EXPECT_EQ(door.screen_row(0), "Amount? 15");
}

TEST(ReadLine, NoKeyMeansWaitingUntilTheTimeLimitEndsTheCall) {
  InProcessDoor door;
  door.io.local_mode = true;
  door.figures.time_end = door.clock.now() + 120;
  try {
    read_line(door.io, door.figures, 5);
    FAIL() << "the call should have ended";
  } catch (const CallEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_TRUE(door.figures.time_expired);
  // Two minutes and a minute's grace, in whole waits to the next change.
  EXPECT_GE(door.clock.now(), door.figures.time_end + 60);
  EXPECT_LE(door.clock.now(), door.figures.time_end + 61);
}

TEST(EchoSysopKey, WritesBothSidesWithoutTheLineEndRule) {
  InProcessDoor door;
  door.connect_caller();
  echo_sysop_key(door.io, door.figures, 'h');
  echo_sysop_key(door.io, door.figures, keys::enter);
  echo_sysop_key(door.io, door.figures, 'i');
  EXPECT_EQ(door.caller_received(), "h\r\ni");
  EXPECT_EQ(door.screen_row(0), "h");
  EXPECT_EQ(door.screen_row(1), "i");
}

}  // namespace
}  // namespace valtren::testing
