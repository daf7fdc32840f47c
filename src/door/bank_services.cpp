// The five bank services. Minutes are reckoned in 16 bits and bytes in 32,
// as the host's fields are, with every amount cut so that no field wraps.
// A transaction writes the host files at once, all or nothing, the side
// that takes value away first; refusals write nothing.
#include "door/bank_services.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "door/call_devices.h"
#include "door/call_figures.h"
#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/display_files.h"
#include "door/door_texts.h"
#include "door/host_files.h"
#include "door/host_images.h"
#include "door/prompt_text.h"
#include "door/transaction_log.h"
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

// The parts of the call one service works on, and its name in the log.
struct Teller {
  CallDevices& io;
  HostImages& host;
  CallFigures& figures;
  const DoorTexts& texts;
  const char* action;
};

void show_line(Teller& t, PromptLine line) { show_prompt(t.io, t.texts, line); }
void new_line(Teller& t) { new_line(t.io, t.figures); }
void pause_prompt(Teller& t) { pause_prompt(t.io, t.figures, t.texts); }

// The prompt line, a blank, and an answer of max_chars read as a number.
int64_t ask_amount(Teller& t, PromptLine line, int max_chars) {
  show_line(t, line);
  say(t.io, " ");
  return text_to_number(read_line(t.io, t.figures, max_chars));
}

void refuse(Teller& t, PromptLine line, std::optional<int64_t> asked = std::nullopt) {
  log_refusal(t.io, t.action, asked, refusal_reason(line, prompt_line(t.texts, line)));
  show_line(t, line);
  pause_prompt(t);
}

// Offers up to `most` bytes through the prompt line; the amount asked for,
// cut to `most`; `asked` is the amount before the cut.
int32_t ask_bytes(Teller& t, PromptLine line, int32_t most, int64_t& asked) {
  t.figures.last_bytes = most;
  auto n = static_cast<int32_t>(ask_amount(t, line, 9));
  asked = n;
  return n > most ? most : n;
}

// The log's detail of a completed transaction: the amount asked for when
// less was moved.
std::string cut_detail(int64_t asked, int64_t moved) {
  return asked == moved ? std::string() : "asked for " + std::to_string(asked);
}

// How far a signed count can rise, or fall, before it wraps.
int64_t room_up(int64_t value, int64_t top) { return std::max<int64_t>(0, top - value); }
int64_t room_down(int64_t value, int64_t bottom) { return std::max<int64_t>(0, value - bottom); }
constexpr int64_t max16 = INT16_MAX, min16 = INT16_MIN, max32 = INT32_MAX, min32 = INT32_MIN;

// What a transaction changes in memory, as it was before the change.
struct Before {
  decltype(HostImages::pcboard_sys) pcboard_sys;
  decltype(HostImages::users_header) users_header;
  decltype(HostImages::users_record) users_record;
  CallFigures figures;
};

Before before_change(const Teller& t) {
  return {t.host.pcboard_sys, t.host.users_header, t.host.users_record, t.figures};
}

// The change written in the order given, and its line in the log. When a
// write fails, what was written is put back (and the sysop told why),
// memory returns to `before` and the caller is told that nothing was
// changed; false then.
bool commit(Teller& t, const Before& before, std::initializer_list<HostPart> order,
            int64_t amount, std::string detail) {
  LoggedChange change(t.io, t.action, amount,
                      LogBalances{before.figures.bank.time_balance, before.figures.bank.bytes_balance},
                      std::move(detail));
  if (write_host_parts(t.io, t.figures, t.host, order)) {
    change.done();
    return true;
  }
  t.host.pcboard_sys = before.pcboard_sys;
  t.host.users_header = before.users_header;
  t.host.users_record = before.users_record;
  t.figures = before.figures;
  change.failed();
  say_nothing_changed(t.io, t.figures);
  return false;
}

// A completed byte transaction: its line with the amount moved.
void confirm_bytes(Teller& t, PromptLine line, int32_t n) {
  new_line(t);
  t.figures.last_bytes = n;
  show_line(t, line);
  pause_prompt(t);
}

}  // namespace

int minutes_to_event(CallDevices& io, const CallFigures& figures) {
  std::tm local = io.clock.local_now();
  int now = local.tm_hour * 60 + local.tm_min;
  if (now > figures.event_minute) return 1440 - now + figures.event_minute;
  return figures.event_minute - now;
}

void store_time(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts) {
  Teller t{io, host, figures, texts, "store-minutes"};
  const LevelLimits& lim = figures.limits;
  BankRecord& bank = figures.bank;
  auto n = static_cast<int16_t>(ask_amount(t, PromptLine::store_time_amount, 5));
  new_line(t);
  new_line(t);
  if (n > figures.minutes_left) return refuse(t, PromptLine::store_time_more_than_left, n);
  if (n < 1) return;
  const int16_t asked = n;
  int16_t room = add16(lim.minutes_to_store, -bank.time_balance);
  // The host's adjustment word falls by n as well; it must not wrap.
  room = static_cast<int16_t>(std::min<int64_t>(room, room_down(host_minute_adjust(host), min16)));
  if (room <= 0) return refuse(t, PromptLine::store_time_account_full, n);
  if (n > room) n = room;
  Before before = before_change(t);
  bank.time_stored_today = add16(bank.time_stored_today, n);
  bank.time_balance = add16(bank.time_balance, n);
  figures.minutes_adjust = add16(figures.minutes_adjust, -n);
  set_host_minute_adjust(host, add16(host_minute_adjust(host), -n));
  figures.last_minutes = n;
  bank.date_time_stored = figures.today;
  // The call is shortened before the account gains: a crash between the
  // two files costs the caller the minutes but never creates any.
  if (!commit(t, before, {HostPart::pcboard_sys, HostPart::user_record, HostPart::bank_record},
              n, cut_detail(asked, n)))
    return pause_prompt(t);
  // Line 34 only once the minutes are safe, while the minutes left still
  // show their value from before the store.
  show_line(t, PromptLine::store_time_done);
  pause_prompt(t);
}

void withdraw_time(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts) {
  Teller t{io, host, figures, texts, "withdraw-minutes"};
  const LevelLimits& lim = figures.limits;
  BankRecord& bank = figures.bank;
  new_line(t);
  if (bank.time_balance < 1) {
    bank.time_balance = 0;
    return refuse(t, PromptLine::withdraw_time_account_empty);
  }
  if (lim.minutes_per_day <= bank.time_used_today) return refuse(t, PromptLine::withdraw_time_day_used);
  int32_t avail = std::min<int32_t>(lim.minutes_per_day, bank.time_balance);
  bool guarded = event_active(host) && !event_slides(host);
  if (guarded) {
    int to_event = minutes_to_event(io, figures);
    if (figures.minutes_left + avail > to_event) {
      avail = to_event - figures.minutes_left;
      if (avail < 1) {
        log_refusal(io, t.action, std::nullopt, "the host's event is too close (EVENT shown)");
        show_display_file(io, figures, texts, "EVENT");
        pause_prompt(t);
        new_line(t);
        return;
      }
      show_line(t, PromptLine::withdraw_time_cut_by_event);
      pause_prompt(t);
      new_line(t);
      new_line(t);
    }
  }
  // Every 16-bit count the withdrawal raises keeps below 32767: the minutes
  // left would otherwise wrap negative and end the call as out of time. The
  // amount offered is cut rather than the counts widened, because the host
  // takes the call's length back through a 16-bit word.
  int64_t most = std::min({room_up(figures.minutes_left, max16), room_up(figures.minutes_adjust, max16),
                           room_up(host_minute_adjust(host), max16),
                           room_up(bank.time_used_today, max16)});
  avail = static_cast<int32_t>(std::min<int64_t>(avail, most));
  figures.last_minutes = static_cast<int16_t>(avail);
  auto n = static_cast<int16_t>(ask_amount(t, PromptLine::withdraw_time_amount, 5));
  const int16_t asked = n;
  if (n > avail) n = static_cast<int16_t>(avail);
  if (n < 1) return;
  if (guarded && minutes_to_event(io, figures) < n) {
    new_line(t);
    new_line(t);
    return refuse(t, PromptLine::withdraw_time_past_event, n);
  }
  Before before = before_change(t);
  figures.minutes_adjust = add16(figures.minutes_adjust, n);
  figures.last_minutes = n;
  bank.time_used_today = add16(bank.time_used_today, n);
  bank.time_balance = add16(bank.time_balance, -n);
  set_host_minute_adjust(host, add16(host_minute_adjust(host), n));
  bank.date_time_used = figures.today;
  // The account pays before the call is lengthened.
  if (!commit(t, before, {HostPart::bank_record, HostPart::user_record, HostPart::pcboard_sys},
              n, cut_detail(asked, n)))
    return pause_prompt(t);
  check_time_limit(io, figures);
}

void withdraw_bytes(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts) {
  Teller t{io, host, figures, texts, "withdraw-bytes"};
  const LevelLimits& lim = figures.limits;
  BankRecord& bank = figures.bank;
  if (bank.bytes_balance < 1) {
    bank.bytes_balance = 0;
    return refuse(t, PromptLine::withdraw_bytes_account_empty);
  }
  if (lim.bytes_per_day <= bank.bytes_used_today) return refuse(t, PromptLine::withdraw_bytes_day_used);
  int32_t avail = lim.bytes_per_day > bank.bytes_balance
                      ? bank.bytes_balance
                      : sub32(lim.bytes_per_day, bank.bytes_used_today);
  // Neither today's withdrawn count nor the downloaded count may wrap.
  avail = static_cast<int32_t>(std::min({int64_t{avail}, room_up(bank.bytes_used_today, max32),
                                         room_down(bytes_downloaded_today(host), min32)}));
  if (avail < 1) return refuse(t, PromptLine::withdraw_bytes_none_allowed);
  int64_t asked = 0;
  int32_t n = ask_bytes(t, PromptLine::withdraw_bytes_amount, avail, asked);
  if (n < 1) return;
  Before before = before_change(t);
  bank.bytes_balance = sub32(bank.bytes_balance, n);
  bank.bytes_used_today = add32(bank.bytes_used_today, n);
  set_bytes_downloaded_today(host, sub32(bytes_downloaded_today(host), n));
  bank.date_bytes_used = figures.today;
  // The account pays before today's allowance grows.
  if (!commit(t, before, {HostPart::bank_record, HostPart::user_record}, n, cut_detail(asked, n)))
    return pause_prompt(t);
  confirm_bytes(t, PromptLine::withdraw_bytes_done, n);
}

void store_bytes(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts) {
  Teller t{io, host, figures, texts, "store-bytes"};
  const LevelLimits& lim = figures.limits;
  BankRecord& bank = figures.bank;
  new_line(t);
  if (lim.bytes_to_store <= bank.bytes_balance) return refuse(t, PromptLine::store_bytes_account_full);
  bool unlimited = daily_allowance(host) == 32767;
  if (!unlimited && bytes_downloaded_today(host) > 0 && bytes_left_today(host) < 1)
    return refuse(t, PromptLine::store_bytes_allowance_used);
  int32_t room = unlimited ? 999999999 : bytes_left_today(host);
  int32_t under_limit = sub32(lim.bytes_to_store, bank.bytes_balance);
  if (under_limit < room) room = under_limit;
  // The count of bytes downloaded today rises by the amount: with an
  // unlimited allowance nothing else keeps it from wrapping negative.
  room = static_cast<int32_t>(std::min<int64_t>(room, room_up(bytes_downloaded_today(host), max32)));
  if (room < 1) return refuse(t, PromptLine::store_bytes_no_room);
  int64_t asked = 0;
  int32_t n = ask_bytes(t, PromptLine::store_bytes_amount, room, asked);
  new_line(t);
  if (n < 1) return;
  Before before = before_change(t);
  bank.bytes_balance = add32(bank.bytes_balance, n);
  bank.bytes_stored_today = add32(bank.bytes_stored_today, n);
  bank.date_bytes_stored = figures.today;
  set_bytes_downloaded_today(host, add32(bytes_downloaded_today(host), n));
  // Today's allowance shrinks before the account gains.
  if (!commit(t, before, {HostPart::user_record, HostPart::bank_record}, n, cut_detail(asked, n)))
    return pause_prompt(t);
  confirm_bytes(t, PromptLine::store_bytes_done, n);
}

void show_statement(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts) {
  Teller t{io, host, figures, texts, "statement"};
  const LevelLimits& lim = figures.limits;
  const BankRecord& bank = figures.bank;
  new_line(t);
  new_line(t);
  if (lim.bytes_to_store > 0) {
    int32_t today = bytes_downloaded_today(host);
    show_line(t, PromptLine::bytes_downloaded_today);
    sayf(io, " %10ld", static_cast<long>(today > 0 ? today : 0));
    new_line(t);
    show_line(t, PromptLine::bytes_downloaded_in_all);
    sayf(io, " %10ld", static_cast<long>(total_bytes_downloaded(host)));
    new_line(t);
    new_line(t);
    show_line(t, PromptLine::bytes_left_today);
    if (daily_allowance(host) == 32767)
      say(io, " Unlimited");
    else
      sayf(io, " %10ld", static_cast<long>(bytes_left_today(host)));
    new_line(t);
    new_line(t);
    show_line(t, PromptLine::byte_account_limit);
    sayf(io, " %9ld ", static_cast<long>(lim.bytes_to_store));
    show_line(t, PromptLine::byte_account_limit_unit);
    new_line(t);
    show_line(t, PromptLine::byte_balance);
    sayf(io, " %9ld", static_cast<long>(bank.bytes_balance));
    new_line(t);
    show_line(t, PromptLine::bytes_per_day_limit);
    sayf(io, " %9ld ", static_cast<long>(lim.bytes_per_day));
    show_line(t, PromptLine::bytes_per_day_limit_unit);
    new_line(t);
    show_line(t, PromptLine::bytes_withdrawn_today);
    sayf(io, " %9ld", static_cast<long>(bank.bytes_used_today));
    new_line(t);
    show_line(t, PromptLine::date_bytes_stored);
    sayf(io, " %s", date_string(bank.date_bytes_stored).c_str());
  }
  new_line(t);
  new_line(t);
  if (lim.minutes_to_store > 0) {
    show_line(t, PromptLine::minutes_left_in_call);
    sayf(io, " %d", figures.minutes_left);
    new_line(t);
    new_line(t);
    show_line(t, PromptLine::time_account_limit);
    sayf(io, " %5d ", lim.minutes_to_store);
    show_line(t, PromptLine::time_account_limit_unit);
    new_line(t);
    show_line(t, PromptLine::time_balance);
    sayf(io, " %5d", bank.time_balance);
    new_line(t);
    show_line(t, PromptLine::minutes_per_day_limit);
    sayf(io, " %5d ", lim.minutes_per_day);
    show_line(t, PromptLine::minutes_per_day_limit_unit);
    new_line(t);
    show_line(t, PromptLine::minutes_withdrawn_today);
    sayf(io, " %5d", bank.time_used_today);
    new_line(t);
    show_line(t, PromptLine::date_time_stored);
    sayf(io, " %s", date_string(bank.date_time_stored).c_str());
  }
  pause_prompt(t);
  new_line(t);
  new_line(t);
}

}  // namespace valtren
