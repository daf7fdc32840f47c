// Every refusal of the four money services, in process: which prompt line
// each condition shows, that a pause follows, and that nothing is written
// (the host files point nowhere, so any write would be reported).
#include <gtest/gtest.h>

#include <cstdio>

#include "door/bank_services.h"
#include "door/host_files.h"
#include "in_process.h"
#include "platform/cell_screen.h"

namespace valtren::testing {
namespace {

struct RefusalCase {
  const char* why;
  const char* command;  // ST, WT, SB or WB
  const char* keys;     // typed at the local keyboard: the amount (if asked) and the pause
  int16_t minutes_to_store = 100, minutes_per_day = 60;
  int32_t bytes_to_store = 500000, bytes_per_day = 100000;
  int16_t time_balance = 50, time_used_today = 0;
  int32_t bytes_balance = 5000, bytes_used_today = 0;
  int16_t allowance = 100;
  int32_t downloaded_today = 0;
  PromptLine refusal_line = PromptLine::pause;
};

std::string tag(int k) {
  char text[8];
  std::snprintf(text, sizeof text, "[L%02d]", k);
  return text;
}

class BankRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BankRefusal, ShowsItsLineThenPausesAndWritesNothing) {
  const RefusalCase& c = GetParam();
  InProcessDoor door;
  door.io.local_mode = true;
  door.io.ansi_mode = false;
  door.host.host_dir = "/nonexistent-valtren-host/";
  for (int k = 1; k <= prompt_line_count; ++k) door.texts.prompt_lines[k - 1] = tag(k);
  door.figures.level_row = 0;
  door.figures.limits = {.minutes_per_day = c.minutes_per_day,
                         .minutes_to_store = c.minutes_to_store,
                         .bytes_per_day = c.bytes_per_day,
                         .bytes_to_store = c.bytes_to_store};
  BankRecord& bank = door.figures.bank;
  bank.time_balance = c.time_balance;
  bank.time_used_today = c.time_used_today;
  bank.bytes_balance = c.bytes_balance;
  bank.bytes_used_today = c.bytes_used_today;
  store(door.host.pcboard_sys, pcboard_sys::daily_allowance, c.allowance);
  set_bytes_downloaded_today(door.host, c.downloaded_today);
  door.keys.type(c.keys);

  std::string command = c.command;
  if (command == "ST") store_time(door.io, door.host, door.figures, door.texts);
  if (command == "WT") withdraw_time(door.io, door.host, door.figures, door.texts);
  if (command == "SB") store_bytes(door.io, door.host, door.figures, door.texts);
  if (command == "WB") withdraw_bytes(door.io, door.host, door.figures, door.texts);

  std::string screen = door.screen.text_dump();
  std::size_t refusal = screen.find(tag(line_number(c.refusal_line)));
  ASSERT_NE(refusal, std::string::npos) << screen;
  EXPECT_NE(screen.find(tag(51), refusal), std::string::npos) << "a pause follows: " << screen;
  for (int k = 33; k <= 50; ++k)
    if (k != line_number(c.refusal_line) && k != 32 && k != 39 && k != 44 && k != 49) {
      EXPECT_EQ(screen.find(tag(k)), std::string::npos) << "line " << k << ": " << screen;
    }
  EXPECT_TRUE(door.io.sysop_notices.empty()) << "a refusal writes nothing";
  EXPECT_EQ(screen.find("Couldn't Open"), std::string::npos);
  EXPECT_EQ(door.figures.minutes_adjust, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BankRefusal,
    ::testing::Values(
        RefusalCase{.why = "more minutes than the call has left", .command = "ST", .keys = "61\r\r", .refusal_line = PromptLine::store_time_more_than_left},
        RefusalCase{.why = "the time balance is at the level's limit", .command = "ST", .keys = "10\r\r",
                    .minutes_to_store = 30, .time_balance = 30, .refusal_line = PromptLine::store_time_account_full},
        RefusalCase{.why = "the room under the limit wraps to -1 in 16 bits", .command = "ST", .keys = "10\r\r",
                    .minutes_to_store = 32767, .time_balance = -32768, .refusal_line = PromptLine::store_time_account_full},
        RefusalCase{.why = "no minutes in the account", .command = "WT", .keys = "\r", .time_balance = 0, .refusal_line = PromptLine::withdraw_time_account_empty},
        RefusalCase{.why = "today's minutes are used up", .command = "WT", .keys = "\r", .time_used_today = 60,
                    .refusal_line = PromptLine::withdraw_time_day_used},
        RefusalCase{.why = "a per-day limit of 0 refuses every withdrawal", .command = "WT", .keys = "\r",
                    .minutes_per_day = 0, .refusal_line = PromptLine::withdraw_time_day_used},
        RefusalCase{.why = "no bytes in the account", .command = "WB", .keys = "\r", .bytes_balance = 0, .refusal_line = PromptLine::withdraw_bytes_account_empty},
        RefusalCase{.why = "today's bytes are used up", .command = "WB", .keys = "\r", .bytes_per_day = 100,
                    .bytes_used_today = 100, .refusal_line = PromptLine::withdraw_bytes_day_used},
        RefusalCase{.why = "a per-day byte limit of 0", .command = "WB", .keys = "\r", .bytes_per_day = 0, .refusal_line = PromptLine::withdraw_bytes_day_used},
        RefusalCase{.why = "the byte balance is at the level's limit", .command = "SB", .keys = "\r",
                    .bytes_balance = 500000, .refusal_line = PromptLine::store_bytes_account_full},
        RefusalCase{.why = "the day's allowance is downloaded", .command = "SB", .keys = "\r", .allowance = 100,
                    .downloaded_today = 102400, .refusal_line = PromptLine::store_bytes_allowance_used},
        RefusalCase{.why = "no allowance and nothing downloaded: no room", .command = "SB", .keys = "\r", .allowance = 0,
                    .refusal_line = PromptLine::store_bytes_no_room},
        RefusalCase{.why = "a negative allowance leaves no room", .command = "SB", .keys = "\r", .allowance = -1,
                    .refusal_line = PromptLine::store_bytes_no_room}),
    [](const auto& case_info) { return "case" + std::to_string(case_info.index); });

}  // namespace
}  // namespace valtren::testing
