// The 53 lines of VALTEXT by what each is for. The file's lines carry no
// number: the k-th line of the file is the line numbered k here.
#pragma once

namespace valtren {

constexpr int prompt_line_count = 53;

enum class PromptLine : int {
  // The statement (D), its byte part: labels before the figures; the
  // "_unit" lines close the line a limit figure began.
  bytes_downloaded_today = 1,
  bytes_downloaded_in_all = 2,
  bytes_left_today = 3,
  byte_account_limit = 4,
  byte_account_limit_unit = 5,
  byte_balance = 6,
  bytes_per_day_limit = 7,
  bytes_per_day_limit_unit = 8,
  bytes_withdrawn_today = 9,
  date_bytes_stored = 10,
  // The statement, its minute part.
  minutes_left_in_call = 11,
  time_account_limit = 12,
  time_account_limit_unit = 13,
  time_balance = 14,
  minutes_per_day_limit = 15,
  minutes_per_day_limit_unit = 16,
  minutes_withdrawn_today = 17,
  date_time_stored = 18,
  // The main menu: the lines every pass shows (the sample VALTEXT gives
  // them to D, M, G and Q), those of the services the level allows, and
  // the prompt with the caller's figures.
  menu_title = 19,
  menu_statement = 20,
  menu_colour = 21,
  menu_goodbye = 22,
  menu_store_bytes = 23,
  menu_store_time = 24,
  menu_withdraw_bytes = 25,
  menu_withdraw_time = 26,
  menu_time_figures = 27,   // both kinds on: followed by a blank and the next
  menu_bytes_figures = 28,
  menu_time_figures_only = 29,
  menu_bytes_figures_only = 30,
  menu_choice = 31,
  // Store time (S T).
  store_time_amount = 32,
  store_time_more_than_left = 33,
  store_time_done = 34,
  store_time_account_full = 35,
  // Withdraw time (W T).
  withdraw_time_account_empty = 36,
  withdraw_time_day_used = 37,
  withdraw_time_cut_by_event = 38,
  withdraw_time_amount = 39,
  withdraw_time_past_event = 40,
  // Withdraw bytes (W B).
  withdraw_bytes_account_empty = 41,
  withdraw_bytes_day_used = 42,
  withdraw_bytes_none_allowed = 43,
  withdraw_bytes_amount = 44,
  withdraw_bytes_done = 45,
  // Store bytes (S B).
  store_bytes_account_full = 46,
  store_bytes_allowance_used = 47,
  store_bytes_no_room = 48,
  store_bytes_amount = 49,
  store_bytes_done = 50,
  // Every pause, the last always-shown menu line, and the goodbye (G).
  pause = 51,
  menu_quit = 52,
  goodbye = 53,
};

// The line's place in the file, counted from 1.
constexpr int line_number(PromptLine line) { return static_cast<int>(line); }

static_assert(line_number(PromptLine::goodbye) == prompt_line_count);

}  // namespace valtren
