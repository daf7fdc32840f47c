// The five bank services. Minutes are reckoned in 16 bits and bytes in 32,
// as the host's fields are, with every amount cut so that no field wraps.
// A transaction writes the host files at once, all or nothing, the side
// that takes value away first; refusals write nothing.
#include "door/bank_services.h"

#include <algorithm>
#include <cstdint>

#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/display_files.h"
#include "door/door_state.h"
#include "door/host_files.h"
#include "platform/clock.h"
#include "records/text_to_number.h"

namespace valtren {
namespace {

int16_t add16(int a, int b) { return static_cast<int16_t>(static_cast<uint16_t>(a + b)); }
int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

struct Limits {
  int16_t minutes_per_day, minutes_to_store;
  int32_t bytes_per_day, bytes_to_store;
};

Limits limits_of(const DoorState& state) {
  int row = state.level_row < ConfigRecord::rows ? state.level_row : 0;
  const ConfigRecord& c = state.config;
  return {c.max_minutes_per_day[row], c.max_minutes_to_store[row], c.max_bytes_per_day[row],
          c.max_bytes_to_store[row]};
}

void show_line(DoorState& state, PromptLine line) { say(state, prompt_line(state, line)); }

// The prompt line, a blank, and an answer of max_chars read as a number.
int64_t ask_amount(DoorState& state, PromptLine line, int max_chars) {
  show_line(state, line);
  say(state, " ");
  read_line(state, max_chars);
  return text_to_number(state.input_line);
}

void refuse(DoorState& state, PromptLine line) {
  show_line(state, line);
  pause_prompt(state);
}

// Offers up to `most` bytes through the prompt line; the amount asked for,
// cut to `most`.
int32_t ask_bytes(DoorState& state, PromptLine line, int32_t most) {
  state.last_bytes = most;
  auto n = static_cast<int32_t>(ask_amount(state, line, 9));
  return n > most ? most : n;
}

// How far a signed count can rise, or fall, before it wraps.
int64_t room_up(int64_t value, int64_t top) { return std::max<int64_t>(0, top - value); }
int64_t room_down(int64_t value, int64_t bottom) { return std::max<int64_t>(0, value - bottom); }
constexpr int64_t max16 = INT16_MAX, min16 = INT16_MIN, max32 = INT32_MAX, min32 = INT32_MIN;

// What a transaction changes in memory, as it was before the change.
struct Before {
  HostImages images;
  int16_t minutes_adjust, minutes_left, last_minutes;
  int32_t last_bytes;
};

Before before_change(const DoorState& state) {
  return {host_images(state), state.minutes_adjust, state.minutes_left, state.last_minutes,
          state.last_bytes};
}

// The change written in the order given. When a write fails, what was
// written is put back (and the sysop told why), memory returns to `before`
// and the caller is told that nothing was changed; false then.
bool commit(DoorState& state, const Before& before, std::initializer_list<HostPart> order) {
  if (write_host_parts(state, order)) return true;
  restore_host_images(state, before.images);
  state.minutes_adjust = before.minutes_adjust;
  state.minutes_left = before.minutes_left;
  state.last_minutes = before.last_minutes;
  state.last_bytes = before.last_bytes;
  say_nothing_changed(state);
  return false;
}

// A completed byte transaction: its line with the amount moved.
void confirm_bytes(DoorState& state, PromptLine line, int32_t n) {
  new_line(state);
  state.last_bytes = n;
  show_line(state, line);
  pause_prompt(state);
}

}  // namespace

int32_t bytes_left_today(const DoorState& state) {
  int32_t allowance = static_cast<int32_t>(static_cast<uint32_t>(daily_allowance(state)) * 1024u);
  return sub32(allowance, bytes_downloaded_today(state));
}

int minutes_to_event(DoorState& state) {
  std::tm local = state.clock.local_now();
  int now = local.tm_hour * 60 + local.tm_min;
  if (now > state.event_minute) return 1440 - now + state.event_minute;
  return state.event_minute - now;
}

void pause_prompt(DoorState& state) {
  new_line(state);
  new_line(state);
  show_line(state, PromptLine::pause);
  say(state, " ");
  read_line(state, 1);
  new_line(state);
}

void store_time(DoorState& state) {
  Limits lim = limits_of(state);
  BankRecord& bank = state.bank;
  auto n = static_cast<int16_t>(ask_amount(state, PromptLine::store_time_amount, 5));
  new_line(state);
  new_line(state);
  if (n > state.minutes_left) return refuse(state, PromptLine::store_time_more_than_left);
  if (n < 1) return;
  int16_t room = add16(lim.minutes_to_store, -bank.time_balance);
  // The host's adjustment word falls by n as well; it must not wrap.
  room = static_cast<int16_t>(std::min<int64_t>(room, room_down(host_minute_adjust(state), min16)));
  if (room <= 0) return refuse(state, PromptLine::store_time_account_full);
  if (n > room) n = room;
  Before before = before_change(state);
  bank.time_stored_today = add16(bank.time_stored_today, n);
  bank.time_balance = add16(bank.time_balance, n);
  state.minutes_adjust = add16(state.minutes_adjust, -n);
  set_host_minute_adjust(state, add16(host_minute_adjust(state), -n));
  state.last_minutes = n;
  bank.date_time_stored = state.today;
  // The call is shortened before the account gains: a crash between the
  // two files costs the caller the minutes but never creates any.
  if (!commit(state, before, {HostPart::pcboard_sys, HostPart::user_record, HostPart::bank_record}))
    return pause_prompt(state);
  // Line 34 only once the minutes are safe, while the minutes left still
  // show their value from before the store.
  show_line(state, PromptLine::store_time_done);
  pause_prompt(state);
}

void withdraw_time(DoorState& state) {
  Limits lim = limits_of(state);
  BankRecord& bank = state.bank;
  new_line(state);
  if (bank.time_balance < 1) {
    bank.time_balance = 0;
    return refuse(state, PromptLine::withdraw_time_account_empty);
  }
  if (lim.minutes_per_day <= bank.time_used_today) return refuse(state, PromptLine::withdraw_time_day_used);
  int32_t avail = std::min<int32_t>(lim.minutes_per_day, bank.time_balance);
  bool guarded = event_active(state) && !event_slides(state);
  if (guarded) {
    int to_event = minutes_to_event(state);
    if (state.minutes_left + avail > to_event) {
      avail = to_event - state.minutes_left;
      if (avail < 1) {
        show_display_file(state, "EVENT");
        pause_prompt(state);
        new_line(state);
        return;
      }
      show_line(state, PromptLine::withdraw_time_cut_by_event);
      pause_prompt(state);
      new_line(state);
      new_line(state);
    }
  }
  // Every 16-bit count the withdrawal raises keeps below 32767: the minutes
  // left would otherwise wrap negative and end the call as out of time. The
  // amount offered is cut rather than the counts widened, because the host
  // takes the call's length back through a 16-bit word.
  int64_t most = std::min({room_up(state.minutes_left, max16), room_up(state.minutes_adjust, max16),
                           room_up(host_minute_adjust(state), max16),
                           room_up(bank.time_used_today, max16)});
  avail = static_cast<int32_t>(std::min<int64_t>(avail, most));
  state.last_minutes = static_cast<int16_t>(avail);
  auto n = static_cast<int16_t>(ask_amount(state, PromptLine::withdraw_time_amount, 5));
  if (n > avail) n = static_cast<int16_t>(avail);
  if (n < 1) return;
  if (guarded && minutes_to_event(state) < n) {
    new_line(state);
    new_line(state);
    return refuse(state, PromptLine::withdraw_time_past_event);
  }
  Before before = before_change(state);
  state.minutes_adjust = add16(state.minutes_adjust, n);
  state.last_minutes = n;
  bank.time_used_today = add16(bank.time_used_today, n);
  bank.time_balance = add16(bank.time_balance, -n);
  set_host_minute_adjust(state, add16(host_minute_adjust(state), n));
  bank.date_time_used = state.today;
  // The account pays before the call is lengthened.
  if (!commit(state, before, {HostPart::bank_record, HostPart::user_record, HostPart::pcboard_sys}))
    return pause_prompt(state);
  check_time_limit(state);
}

void withdraw_bytes(DoorState& state) {
  Limits lim = limits_of(state);
  BankRecord& bank = state.bank;
  if (bank.bytes_balance < 1) {
    bank.bytes_balance = 0;
    return refuse(state, PromptLine::withdraw_bytes_account_empty);
  }
  if (lim.bytes_per_day <= bank.bytes_used_today) return refuse(state, PromptLine::withdraw_bytes_day_used);
  int32_t avail = lim.bytes_per_day > bank.bytes_balance
                      ? bank.bytes_balance
                      : sub32(lim.bytes_per_day, bank.bytes_used_today);
  // Neither today's withdrawn count nor the downloaded count may wrap.
  avail = static_cast<int32_t>(std::min({int64_t{avail}, room_up(bank.bytes_used_today, max32),
                                         room_down(bytes_downloaded_today(state), min32)}));
  if (avail < 1) return refuse(state, PromptLine::withdraw_bytes_none_allowed);
  int32_t n = ask_bytes(state, PromptLine::withdraw_bytes_amount, avail);
  if (n < 1) return;
  Before before = before_change(state);
  bank.bytes_balance = sub32(bank.bytes_balance, n);
  bank.bytes_used_today = add32(bank.bytes_used_today, n);
  set_bytes_downloaded_today(state, sub32(bytes_downloaded_today(state), n));
  bank.date_bytes_used = state.today;
  // The account pays before today's allowance grows.
  if (!commit(state, before, {HostPart::bank_record, HostPart::user_record}))
    return pause_prompt(state);
  confirm_bytes(state, PromptLine::withdraw_bytes_done, n);
}

void store_bytes(DoorState& state) {
  Limits lim = limits_of(state);
  BankRecord& bank = state.bank;
  new_line(state);
  if (lim.bytes_to_store <= bank.bytes_balance) return refuse(state, PromptLine::store_bytes_account_full);
  bool unlimited = daily_allowance(state) == 32767;
  if (!unlimited && bytes_downloaded_today(state) > 0 && bytes_left_today(state) < 1)
    return refuse(state, PromptLine::store_bytes_allowance_used);
  int32_t room = unlimited ? 999999999 : bytes_left_today(state);
  int32_t under_limit = sub32(lim.bytes_to_store, bank.bytes_balance);
  if (under_limit < room) room = under_limit;
  // The count of bytes downloaded today rises by the amount: with an
  // unlimited allowance nothing else keeps it from wrapping negative.
  room = static_cast<int32_t>(std::min<int64_t>(room, room_up(bytes_downloaded_today(state), max32)));
  if (room < 1) return refuse(state, PromptLine::store_bytes_no_room);
  int32_t n = ask_bytes(state, PromptLine::store_bytes_amount, room);
  new_line(state);
  if (n < 1) return;
  Before before = before_change(state);
  bank.bytes_balance = add32(bank.bytes_balance, n);
  bank.bytes_stored_today = add32(bank.bytes_stored_today, n);
  bank.date_bytes_stored = state.today;
  set_bytes_downloaded_today(state, add32(bytes_downloaded_today(state), n));
  // Today's allowance shrinks before the account gains.
  if (!commit(state, before, {HostPart::user_record, HostPart::bank_record}))
    return pause_prompt(state);
  confirm_bytes(state, PromptLine::store_bytes_done, n);
}

void show_statement(DoorState& state) {
  Limits lim = limits_of(state);
  const BankRecord& bank = state.bank;
  new_line(state);
  new_line(state);
  if (lim.bytes_to_store > 0) {
    int32_t today = bytes_downloaded_today(state);
    show_line(state, PromptLine::bytes_downloaded_today);
    sayf(state, " %10ld", static_cast<long>(today > 0 ? today : 0));
    new_line(state);
    show_line(state, PromptLine::bytes_downloaded_in_all);
    sayf(state, " %10ld", static_cast<long>(total_bytes_downloaded(state)));
    new_line(state);
    new_line(state);
    show_line(state, PromptLine::bytes_left_today);
    if (daily_allowance(state) == 32767)
      say(state, " Unlimited");
    else
      sayf(state, " %10ld", static_cast<long>(bytes_left_today(state)));
    new_line(state);
    new_line(state);
    show_line(state, PromptLine::byte_account_limit);
    sayf(state, " %9ld ", static_cast<long>(lim.bytes_to_store));
    show_line(state, PromptLine::byte_account_limit_unit);
    new_line(state);
    show_line(state, PromptLine::byte_balance);
    sayf(state, " %9ld", static_cast<long>(bank.bytes_balance));
    new_line(state);
    show_line(state, PromptLine::bytes_per_day_limit);
    sayf(state, " %9ld ", static_cast<long>(lim.bytes_per_day));
    show_line(state, PromptLine::bytes_per_day_limit_unit);
    new_line(state);
    show_line(state, PromptLine::bytes_withdrawn_today);
    sayf(state, " %9ld", static_cast<long>(bank.bytes_used_today));
    new_line(state);
    show_line(state, PromptLine::date_bytes_stored);
    sayf(state, " %s", date_string(bank.date_bytes_stored).c_str());
  }
  new_line(state);
  new_line(state);
  if (lim.minutes_to_store > 0) {
    show_line(state, PromptLine::minutes_left_in_call);
    sayf(state, " %d", state.minutes_left);
    new_line(state);
    new_line(state);
    show_line(state, PromptLine::time_account_limit);
    sayf(state, " %5d ", lim.minutes_to_store);
    show_line(state, PromptLine::time_account_limit_unit);
    new_line(state);
    show_line(state, PromptLine::time_balance);
    sayf(state, " %5d", bank.time_balance);
    new_line(state);
    show_line(state, PromptLine::minutes_per_day_limit);
    sayf(state, " %5d ", lim.minutes_per_day);
    show_line(state, PromptLine::minutes_per_day_limit_unit);
    new_line(state);
    show_line(state, PromptLine::minutes_withdrawn_today);
    sayf(state, " %5d", bank.time_used_today);
    new_line(state);
    show_line(state, PromptLine::date_time_stored);
    sayf(state, " %s", date_string(bank.date_time_stored).c_str());
  }
  pause_prompt(state);
  new_line(state);
  new_line(state);
}

}  // namespace valtren
