// The idle guard in process, the test clock running while read_line waits
// at its prompt: the warning a minute before, the end as a carrier loss at
// N minutes, what starts the watch again and what does not, the guard off
// by default and in local mode, and the time limit coming first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/call_end.h"
#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/door_port.h"
#include "in_process.h"
#include "platform/keys.h"

namespace valtren::testing {
namespace {

// The sysop's function keys: one holds the call ten minutes, as chat or
// the shell would; one asks the sysop a question, as registration does;
// every other key does nothing.
constexpr uint16_t ten_minute_action = keys::f5;
constexpr uint16_t sysop_question = keys::f6;
class SysopActions : public FunctionKeys {
public:
  explicit SysopActions(InProcessDoor& door) : door_(door) {}
  void run_in_answer(uint16_t key) override {
    if (key == ten_minute_action) door_.clock.advance(600);
    if (key == sysop_question) sysop_answer = read_line(door_.io, door_.figures, 5);
  }
  void run_in_wait(uint16_t key) override { run_in_answer(key); }
  std::string sysop_answer;

private:
  InProcessDoor& door_;
};

// Something that happens at a second of the prompt (counted from its start).
struct Event {
  int64_t at;
  std::string caller_types;  // bytes from the caller's line
  uint16_t sysop_key = 0;    // a key at the local keyboard
};

struct PromptRun {
  std::string answer;
  int status = -1;                 // how the call ended; -1: the answer came
  std::vector<int64_t> warned_at;  // seconds after the prompt began
  int64_t ended_at = -1;           // the clock when the call ended, likewise
  std::string caller_heard;
  std::string notices;
};

// read_line on a prompt of 5 while the clock runs: every look at the
// keyboard moves the clock on `step` seconds and offers the sysop's F3,
// which does nothing, so read_line goes round its loop and its guards
// without blocking, and the events happen when their second has come.
PromptRun run_prompt(InProcessDoor& door, const std::vector<Event>& events, int64_t step = 5) {
  PromptRun run;
  const int64_t start = door.clock.now();
  const std::string warning = "\r\n" + idle_warning(door.io.idle_minutes) + "\r\n";
  std::size_t next_event = 0;
  auto hear = [&] {
    if (CallerLink* link = live_link(door.io)) link->write_queued();
    char buf[4096];
    ssize_t n;
    while (door.peer >= 0 && (n = ::read(door.peer, buf, sizeof buf)) > 0)
      run.caller_heard.append(buf, std::size_t(n));
  };
  auto warnings_heard = [&] {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = run.caller_heard.find(warning, at)) != std::string::npos;
         at += warning.size())
      ++count;
    return count;
  };
  door.keys.on_each_look = [&] {
    hear();
    if (warnings_heard() > run.warned_at.size()) run.warned_at.push_back(door.clock.now() - start);
    // A local key waiting would be read before the caller's.
    CallerLink* link = live_link(door.io);
    if (door.keys.peek_key() || (link && link->input_waiting())) return;
    door.clock.advance(step);
    bool happened = false;
    for (; next_event < events.size() && events[next_event].at <= door.clock.now() - start;
         ++next_event) {
      if (!events[next_event].caller_types.empty()) door.caller_types(events[next_event].caller_types);
      if (events[next_event].sysop_key != 0) door.keys.push(events[next_event].sysop_key);
      happened = true;
    }
    if (!happened) door.keys.push(keys::f3);
  };
  try {
    run.answer = read_line(door.io, door.figures, 5);
  } catch (const CallEnded& ended) {
    run.status = ended.status;
    run.ended_at = door.clock.now() - start;
  }
  door.keys.on_each_look = nullptr;
  hear();
  for (const std::string& text : door.io.sysop_notices) run.notices += text;
  return run;
}

TEST(IdleGuard, WarnsAMinuteBeforeAndEndsTheCallAsACarrierLoss) {
  const std::string warning = "\r\nYou have been idle; the call ends in 1 minute unless you press a key.\r\n";
  const std::string time_up = "\x1b[1;37;40m\r\nTime Limit Exceeded!!\r\n\r\n\r\n\r\n\r\n";
  struct Case {
    const char* why;
    int idle_minutes;
    int16_t minutes_left;
    std::vector<Event> events;
    std::vector<int64_t> warned_at;
    int64_t ends_at;  // -1: the answer came
    std::string caller_hears;
    std::string notices;
  } cases[] = {
      {"left alone: the warning at N-1 minutes, the end at N", 3, 60, {}, {120}, 180, warning,
       "The caller typed nothing at a prompt for 3 minutes\r\nCarrier Lost...\r\n"},
      {"a guard of one minute warns half-way", 1, 60, {}, {30}, 60,
       "\r\nYou have been idle; the call ends in 30 seconds unless you press a key.\r\n",
       "The caller typed nothing at a prompt for 1 minute\r\nCarrier Lost...\r\n"},
      {"a key after the warning starts the watch again", 3, 60, {{150, "x"}}, {120, 270}, 330,
       warning + "x" + warning,
       "The caller typed nothing at a prompt for 3 minutes\r\nCarrier Lost...\r\n"},
      {"a key the answer refuses counts too", 3, 60, {{100, "\x01"}}, {220}, 280, "\a" + warning,
       "The caller typed nothing at a prompt for 3 minutes\r\nCarrier Lost...\r\n"},
      {"the sysop typing for the caller does not count", 3, 60, {{100, "", 'y'}}, {120}, 180,
       "y" + warning, "The caller typed nothing at a prompt for 3 minutes\r\nCarrier Lost...\r\n"},
      {"the time a sysop's action holds the call does not count", 3, 60,
       {{60, "", ten_minute_action}}, {720}, 780, warning,
       "The caller typed nothing at a prompt for 3 minutes\r\nCarrier Lost...\r\n"},
      {"a sysop's question inside the prompt is not watched", 3, 60,
       {{60, "", sysop_question}, {600, "", 'n'}, {700, "", keys::enter}}, {760}, 820,
       "n" + warning, "The caller typed nothing at a prompt for 3 minutes\r\nCarrier Lost...\r\n"},
      {"an answer before the warning", 3, 60, {{100, "ok\r"}}, {}, -1, "ok", ""},
      {"off by default: the time limit ends the call", 0, 5, {}, {}, 360, time_up, ""},
      {"the time limit first, when it comes first", 10, 3, {}, {}, 240, time_up, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    InProcessDoor door;
    door.connect_caller();
    SysopActions sysop_keys(door);
    door.io.function_keys = &sysop_keys;
    door.io.idle_minutes = c.idle_minutes;
    door.figures.time_end = door.clock.now() + c.minutes_left * 60;
    const PromptRun run = run_prompt(door, c.events);
    ASSERT_EQ(run.warned_at.size(), c.warned_at.size());
    for (std::size_t i = 0; i < c.warned_at.size(); ++i) {
      EXPECT_GE(run.warned_at[i], c.warned_at[i]) << "warning " << i;
      EXPECT_LT(run.warned_at[i], c.warned_at[i] + 5) << "warning " << i;
    }
    if (c.ends_at < 0) {
      EXPECT_EQ(run.status, -1);
      EXPECT_EQ(run.answer, "ok");
      EXPECT_NE(door.io.link, nullptr);
    } else {
      EXPECT_EQ(run.status, 0);
      // The carrier loss's own two seconds come after the end.
      const int64_t own_wait = c.notices.empty() ? 0 : 2;
      EXPECT_GE(run.ended_at, c.ends_at + own_wait);
      EXPECT_LT(run.ended_at, c.ends_at + own_wait + 5);
      EXPECT_EQ(door.io.link, nullptr) << "the port closed: the node is free";
    }
    EXPECT_EQ(run.caller_heard, c.caller_hears);
    EXPECT_EQ(run.notices, c.notices);
    EXPECT_EQ(sysop_keys.sysop_answer, c.events.size() == 3 ? "n" : "");
  }
}

TEST(IdleGuard, EachPromptStartsItsOwnWatchAndALocalCallHasNone) {
  InProcessDoor door;
  door.connect_caller();
  door.io.idle_minutes = 2;
  PromptRun first = run_prompt(door, {{50, "1\r"}});
  EXPECT_EQ(first.answer, "1");
  // Time the door spends between prompts is not the caller's.
  door.clock.advance(600);
  PromptRun second = run_prompt(door, {});
  ASSERT_EQ(second.warned_at.size(), 1u);
  EXPECT_GE(second.warned_at[0], 60);
  EXPECT_LT(second.warned_at[0], 65);
  EXPECT_EQ(second.status, 0);

  InProcessDoor local;
  local.io.local_mode = true;
  local.io.idle_minutes = 1;
  local.figures.time_end = local.clock.now() + 5 * 60;
  PromptRun run = run_prompt(local, {});
  EXPECT_TRUE(run.warned_at.empty());
  EXPECT_EQ(run.status, 0);
  EXPECT_GE(run.ended_at, 360) << "the time limit, not the idle guard, ended it";
  for (int row = 0; row < CellScreen::rows; ++row)
    EXPECT_EQ(local.screen.row_text(row).find("idle"), std::string::npos) << local.screen_row(row);
}

}  // namespace
}  // namespace valtren::testing
