// The door's log lines, filled from the call's parts: the node and the name
// from the host files, the account from the bank's figures, the host's
// minute adjustment and download count from the images.
#include "door/transaction_log.h"

#include <utility>

#include "door/call_devices.h"
#include "door/call_figures.h"
#include "door/host_images.h"
#include "door/time_limit.h"
#include "platform/append_log.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "records/pcboard_sys.h"
#include "records/users_sys.h"

namespace valtren {
namespace {

// A screen message as one detail: its line ends are the screen's business.
std::string one_line(std::string_view text) {
  // Flattens breaks for the log: each run of CR/LF becomes one space between text. Leading and
  // trailing breaks vanish, and trailing spaces are trimmed. "a\r\n\r\nb\n" gives "a b".
  std::string out;
  bool gap = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      gap = true;
      continue;
    }
    // A space goes in only when text already exists, so leading breaks add nothing.
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// "x" with notes "a" and "b" gives "x; a; b". An empty first part gets no leading separator.
std::string joined(const std::string& first, const std::vector<std::string>& more) {
  std::string text = first;
  for (const std::string& m : more) {
    if (!text.empty()) text += "; ";
    text += m;
  }
  return text;
}

TransactionLog* log_of(CallDevices& io) { return io.log; }

// "field before>after" added to a list of changes when the two differ;
// texts are quoted.
void add_change(std::string& changes, std::string_view field, const std::string& before,
                const std::string& after) {
  // Equal values add nothing, so an unchanged field never appears in the list.
  if (before == after) return;
  if (!changes.empty()) changes += ", ";
  // A city changed from A to B adds: city "A">"B".
  changes += std::string(field) + " \"" + before + "\">\"" + after + "\"";
}

LogEntry entry_of(std::string_view action, std::optional<int64_t> amount, std::string status,
                  std::string detail) {
  LogEntry e;
  e.action = action;
  e.amount = amount;
  e.status = std::move(status);
  e.detail = std::move(detail);
  return e;
}

}  // namespace

void TransactionLog::write(LogEntry entry) {
  // With no writer, or a disabled one, the entry is dropped silently.
  if (!out_ || !out_->enabled()) return;
  // Node and user are filled only after start(). Before that, the entry keeps the values it was
  // given.
  if (host_read) {
    entry.node = std::to_string(host_.call.node_number);
    // The fixed-width name is stripped of its trailing blanks.
    std::string name = host_.user.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    entry.user = name;
  }
  const std::string line = format_log_line(io_.clock.local_now(), entry);
  // append returns a problem text on failure. The problem goes to the screen and the sysop's
  // notices, and is not written back into the log.
  if (auto problem = out_->append(line)) {
    // Told once, on the screen and with the sysop's notices; a log that
    // cannot be written is not asked to record that.
    const std::string text = "valtren: " + *problem + "\r\n";
    io_.screen.write(text);
    io_.sysop_notices.push_back(text);
  }
}

LogBalances TransactionLog::balances() const {
  return {figures_.bank.time_balance, figures_.bank.bytes_balance};
}

// Before start() the host images are not read, so these fields stay unset.
void TransactionLog::fill_host_figures(LogEntry& entry) const {
  if (!host_read) return;
  entry.minute_adjust = load(host_.pcboard_sys, pcboard_sys::minute_adjustment);
  entry.downloaded_today = load(host_.users_record, users_sys_record::bytes_downloaded_today);
}

void TransactionLog::start() {
  // Set first, so the start line itself carries node, user and host figures.
  host_read = true;
  LogEntry e = entry_of("start", std::nullopt, "ok", {});
  fill_host_figures(e);
  e.detail = std::to_string(figures_.minutes_left) + " minutes left, " +
             (io_.local_mode ? std::string("local call")
                             : "connected at " + host_.call.connect_speed);
  write(std::move(e));
}

void log_start(CallDevices& io) {
  if (TransactionLog* log = log_of(io)) log->start();
}

void log_bank_read(CallDevices& io) {
  TransactionLog* log = log_of(io);
  if (!log) return;
  log->bank_read = true;
  // This snapshot becomes the before side of the end line.
  log->opening = log->balances();
}

void log_notice(CallDevices& io, std::string_view text) {
  TransactionLog* log = log_of(io);
  if (!log) return;
  std::string detail = one_line(text);
  // A notice that is only line breaks leaves no line.
  if (detail.empty()) return;
  // While a change is open, the notice becomes part of that change's line and not a line of its
  // own.
  if (log->open_change) return log->open_change->note(std::move(detail));
  log->write(entry_of("notice", std::nullopt, "notice", std::move(detail)));
}

void log_ending(CallDevices& io, std::string_view why) {
  TransactionLog* log = log_of(io);
  if (log && log->ending.empty()) log->ending = why;
}

void log_end(CallDevices& io, int status) {
  TransactionLog* log = log_of(io);
  if (!log) return;
  // A change still being written when the call ends did not complete; its
  // line comes before the end's.
  while (log->open_change) log->open_change->failed();
  LogEntry e = entry_of("end", std::nullopt, std::to_string(status), log->ending);
  // Balances appear only when the bank was read. The end line compares them with the opening
  // snapshot.
  if (log->bank_read) {
    e.before = log->opening;
    e.after = log->balances();
  }
  log->fill_host_figures(e);
  log->write(std::move(e));
}

void log_refusal(CallDevices& io, std::string_view action, std::optional<int64_t> amount,
                 std::string_view reason) {
  TransactionLog* log = log_of(io);
  if (!log) return;
  LogEntry e = entry_of(action, amount, "refused", std::string(reason));
  // Before and after are equal because a refusal moves nothing.
  if (log->bank_read) e.before = e.after = log->balances();
  log->fill_host_figures(e);
  log->write(std::move(e));
}

void log_change(CallDevices& io, std::string_view action, std::optional<int64_t> amount,
                std::string_view detail) {
  TransactionLog* log = log_of(io);
  if (!log) return;
  LogEntry e = entry_of(action, amount, "ok", std::string(detail));
  if (log->bank_read) e.before = e.after = log->balances();
  log->fill_host_figures(e);
  log->write(std::move(e));
}

void log_time_key(CallDevices& io, const CallFigures& figures, int moved, int16_t left_before) {
  // The after value is recomputed from the clock and the new adjustment. Taking 5 from 12 logs
  // "minutes left 12>7".
  log_change(io, "sysop-time", moved,
             "minutes left " + std::to_string(left_before) + ">" +
                 std::to_string(minutes_left_at(figures, io.clock.now())));
}

void log_security_key(CallDevices& io, int16_t before, int16_t after) {
  // The amount is the signed step: 12 to 7 logs -5.
  log_change(io, "sysop-security", after - before,
             "security level " + std::to_string(before) + ">" + std::to_string(after) +
                 " (USERS.SYS gets it with a lock-out or a registration)");
}

std::string sysop_flag_change(char before, char after) {
  // A blank flag is written "blank" so it stays visible in the line.
  auto name = [](char flag) { return flag == ' ' ? std::string("blank") : std::string(1, flag); };
  return "sysop flag " + name(before) + ">" + name(after);
}

std::string registration_changes(const UserFields& before, const UserFields& after) {
  std::string changes;
  // Passwords are noted only as changed; neither value is written.
  if (before.password != after.password) changes = "password changed";
  add_change(changes, "city", before.city, after.city);
  add_change(changes, "business phone", before.business_phone, after.business_phone);
  add_change(changes, "home phone", before.home_phone, after.home_phone);
  add_change(changes, "user comment", before.user_comment, after.user_comment);
  add_change(changes, "sysop comment", before.sysop_comment, after.sysop_comment);
  add_number_change(changes, "security level", before.security_level, after.security_level);
  add_number_change(changes, "expired security level", before.expired_level, after.expired_level);
  return changes.empty() ? "no field changed" : changes;
}

std::string plain_prompt_text(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // As say takes them: "@X" and the two characters after it.
    if (line[i] == '@' && i + 3 < line.size() && (line[i + 1] == 'X' || line[i + 1] == 'x')) {
      i += 3;
      continue;
    }
    out += line[i];
  }
  return out;
}

std::string refusal_reason(PromptLine line, std::string_view line_text) {
  std::string_view why = "refused";
  switch (line) {
    case PromptLine::store_time_more_than_left: why = "more minutes than are left in the call"; break;
    case PromptLine::store_time_account_full: why = "the minute balance is at the level's limit"; break;
    case PromptLine::withdraw_time_account_empty: why = "no minutes in the account"; break;
    case PromptLine::withdraw_time_day_used: why = "today's minutes to withdraw are used up"; break;
    case PromptLine::withdraw_time_past_event: why = "the host's event is too close for the amount"; break;
    case PromptLine::withdraw_bytes_account_empty: why = "no bytes in the account"; break;
    case PromptLine::withdraw_bytes_day_used: why = "today's bytes to withdraw are used up"; break;
    case PromptLine::withdraw_bytes_none_allowed: why = "no bytes can be withdrawn now"; break;
    case PromptLine::store_bytes_account_full: why = "the byte balance is at the level's limit"; break;
    case PromptLine::store_bytes_allowance_used: why = "today's download allowance is used up"; break;
    case PromptLine::store_bytes_no_room: why = "no room for bytes in the account"; break;
    default: break;
  }
  // The detail joins the reason, the VALTEXT line number and the prompt text without colour codes.
  return std::string(why) + " (VALTEXT line " + std::to_string(line_number(line)) + ": " +
         plain_prompt_text(line_text) + ")";
}

LoggedChange::LoggedChange(CallDevices& io, std::string action, std::optional<int64_t> amount,
                           std::optional<LogBalances> before, std::string detail)
    : log_(log_of(io)),
      action_(std::move(action)),
      amount_(amount),
      before_(before),
      detail_(std::move(detail)) {
  // Without a log the change is inert: finish() returns early.
  if (!log_) return;
  // The opening balances are taken now, when none were given, so the line shows what this change
  // moved.
  if (!before_ && log_->bank_read) before_ = log_->balances();
  outer_ = log_->open_change;
  // The changes form a stack: outer_ remembers the change that was open, restored when this one
  // finishes.
  log_->open_change = this;
}

LoggedChange::~LoggedChange() {
  // A change left without done(), by an early return or an exception, is logged as failed. After
  // done(), finished_ makes this a no-op.
  try {
    failed();
  } catch (...) {
    // A line lost to a lack of memory must not end the program.
  }
}

void LoggedChange::done() { finish("ok"); }
void LoggedChange::failed() { finish("failed"); }

void LoggedChange::finish(const char* status) {
  if (finished_) return;
  finished_ = true;
  if (!log_) return;
  // It pops only if it is the top of the stack.
  if (log_->open_change == this) log_->open_change = outer_;
  LogEntry e = entry_of(action_, amount_, status, joined(detail_, notes_));
  // Balances appear only when a before was captured and the bank has been read.
  if (before_ && log_->bank_read) {
    e.before = before_;
    e.after = log_->balances();
  }
  log_->fill_host_figures(e);
  log_->write(std::move(e));
}

}  // namespace valtren
