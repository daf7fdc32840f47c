// The manager's log lines: a user's bank record written by the users screen
// and the configuration saved on the way out, each with what changed.
#include "manager/change_log.h"

#include <cstring>
#include <utility>

#include "platform/append_log.h"
#include "platform/clock.h"

namespace valtren {
namespace {

// Compares the two dates by their date_string text and appends "field before>after" only when the
// texts differ, putting ", " in front of it unless it is the first change.
void add_date(std::string& changes, std::string_view field, const DateText& before,
              const DateText& after) {
  const std::string a = date_string(before), b = date_string(after);
  if (a == b) return;
  if (!changes.empty()) changes += ", ";
  changes += std::string(field) + " " + a + ">" + b;
}

// The directory is a fixed array that may have no terminating NUL; strnlen stops at the first NUL
// or at the array's end, so a full array is taken whole.
std::string dir_text(const ConfigRecord& config) {
  const auto& dir = config.pcboard_dir;
  return std::string(dir.data(), strnlen(dir.data(), dir.size()));
}

// Trailing blanks are the host's padding, not the name.
std::string trimmed(std::string_view name) {
  // Cuts at the first NUL; find gives npos when there is none, and substr then keeps the whole
  // view. For example, "AB  \0zz" becomes "AB".
  std::string text(name.substr(0, name.find('\0')));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A record's line; `after` is what USERS.INF holds now.
LogEntry user_entry(std::string_view user, int64_t record, const BankRecord& before,
                    const BankRecord& after, std::string status, std::string detail) {
  // Only the time and byte balances go into the before and after figures; every other field that
  // changed appears only in the detail, after "record N: ".
  LogEntry e;
  e.user = trimmed(user);
  e.action = "user-edit";
  e.before = LogBalances{before.time_balance, before.bytes_balance};
  e.after = LogBalances{after.time_balance, after.bytes_balance};
  e.status = std::move(status);
  e.detail = "record " + std::to_string(record) + ": " + std::move(detail);
  return e;
}

}  // namespace

// The fields are checked in this fixed order, so the text always lists them in the same order; an
// empty result means no field differs, and user_written then writes nothing.
std::string bank_changes(const BankRecord& before, const BankRecord& after) {
  std::string changes;
  add_date(changes, "date_time_stored", before.date_time_stored, after.date_time_stored);
  add_date(changes, "date_bytes_stored", before.date_bytes_stored, after.date_bytes_stored);
  add_date(changes, "date_time_used", before.date_time_used, after.date_time_used);
  add_date(changes, "date_bytes_used", before.date_bytes_used, after.date_bytes_used);
  add_number_change(changes, "time_balance", before.time_balance, after.time_balance);
  add_number_change(changes, "time_stored_today", before.time_stored_today,
                    after.time_stored_today);
  add_number_change(changes, "time_used_today", before.time_used_today, after.time_used_today);
  add_number_change(changes, "bytes_balance", before.bytes_balance, after.bytes_balance);
  add_number_change(changes, "bytes_stored_today", before.bytes_stored_today,
                    after.bytes_stored_today);
  add_number_change(changes, "bytes_used_today", before.bytes_used_today, after.bytes_used_today);
  add_number_change(changes, "no_access", before.no_access, after.no_access);
  return changes;
}

std::string config_changes(const ConfigRecord& before, const ConfigRecord& after) {
  std::string changes;
  // Each row collects its own changes, with a blank between them, and rows with no change are
  // skipped. Rows are numbered from 1 in the text: if only index 2's level went from 10 to 20, the
  // result is "row 3: level 10>20".
  for (std::size_t i = 0; i < ConfigRecord::rows; ++i) {
    std::string row;
    add_number_change(row, "level", before.security_levels[i], after.security_levels[i], " ");
    add_number_change(row, "minutes_per_day", before.max_minutes_per_day[i],
                      after.max_minutes_per_day[i], " ");
    add_number_change(row, "minutes_to_store", before.max_minutes_to_store[i],
                      after.max_minutes_to_store[i], " ");
    add_number_change(row, "bytes_per_day", before.max_bytes_per_day[i], after.max_bytes_per_day[i],
                      " ");
    add_number_change(row, "bytes_to_store", before.max_bytes_to_store[i],
                      after.max_bytes_to_store[i], " ");
    if (row.empty()) continue;
    if (!changes.empty()) changes += "; ";
    changes += "row " + std::to_string(i + 1) + ": " + row;
  }
  // Both directories are compared as text up to their first NUL, so differing bytes after it count
  // as no change.
  const std::string dir_before = dir_text(before), dir_after = dir_text(after);
  if (dir_before != dir_after) {
    if (!changes.empty()) changes += "; ";
    changes += "pcboard_dir \"" + dir_before + "\">\"" + dir_after + "\"";
  }
  return changes;
}

std::optional<std::string> ChangeLog::write(LogEntry entry) {
  // With no log, or a log that is not enabled, nothing is written and there is no message for the
  // sysop.
  if (!out_ || !out_->enabled()) return std::nullopt;
  auto problem = out_->append(format_log_line(clock_.local_now(), entry));
  if (!problem) return std::nullopt;
  // The problem append reports is given back with the manager's "valmgr: " prefix in front of it.
  return "valmgr: " + *problem;
}

std::optional<std::string> ChangeLog::user_written(std::string_view user, int64_t record,
                                                   const BankRecord& before,
                                                   const BankRecord& after) {
  std::string changes = bank_changes(before, after);
  // A write that left every field as it was gives no line at all.
  if (changes.empty()) return std::nullopt;
  return write(user_entry(user, record, before, after, "ok", std::move(changes)));
}

std::optional<std::string> ChangeLog::user_not_written(std::string_view user, int64_t record,
                                                       const BankRecord& before,
                                                       const BankRecord& after,
                                                       const std::vector<std::string>& failure) {
  const std::string changes = bank_changes(before, after);
  // Even a write that would have changed nothing is logged, as "not written: no field changed",
  // followed by each line the sysop was shown, each after "; ".
  std::string detail = "not written: " + (changes.empty() ? "no field changed" : changes);
  for (const std::string& line : failure) detail += "; " + line;
  // The file keeps what it held.
  return write(user_entry(user, record, before, before, "failed", std::move(detail)));
}

std::optional<std::string> ChangeLog::config_saved(const ConfigRecord& before,
                                                   const ConfigRecord& after,
                                                   const FileStatus& saved) {
  // The entry's user is left unset, because the configuration belongs to no caller.
  LogEntry e;
  e.action = "config-save";
  e.status = saved ? "ok" : "failed";
  std::string changes = config_changes(before, after);
  e.detail = changes.empty() ? "no row changed" : std::move(changes);
  // On failure, the file error's text follows the changes, so the line shows both what was meant
  // and why it is not in place.
  if (!saved) e.detail += "; " + saved.error->text;
  return write(std::move(e));
}

}  // namespace valtren
