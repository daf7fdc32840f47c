// The manager's lines in the transaction log (records/log_line.h): every
// bank record the users screen writes into USERS.INF with the fields it
// changed, and every save of VALTREN.CFG with the rows it changed. The log
// is no part of a save: a line that cannot be written is told once.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "records/bank_record.h"
#include "records/config_record.h"
#include "records/log_line.h"

namespace valtren {

class AppendLog;
class Clock;

// "field before>after" for each bank field that differs, ", " between.
std::string bank_changes(const BankRecord& before, const BankRecord& after);
// "row N: field before>after ..." for each row that differs, "; " between,
// and the host directory when it changed; empty when nothing did.
std::string config_changes(const ConfigRecord& before, const ConfigRecord& after);

class ChangeLog {
public:
  // `out` null: no log. The time of each line comes from `clock`.
  ChangeLog(AppendLog* out, Clock& clock) : out_(out), clock_(clock) {}

  // Each returns the sysop's message the first time a line cannot be
  // written, nothing otherwise.

  // The users screen wrote record `record` (from 1) of `user`; nothing is
  // logged when the write changed no field.
  std::optional<std::string> user_written(std::string_view user, int64_t record,
                                          const BankRecord& before, const BankRecord& after);
  // The write failed and USERS.INF holds `before` still; `after` is what
  // was to be written, `failure` what the sysop was shown.
  std::optional<std::string> user_not_written(std::string_view user, int64_t record,
                                              const BankRecord& before, const BankRecord& after,
                                              const std::vector<std::string>& failure);
  // The save at the end: what changed since the file was read, and whether
  // the new file is in place.
  std::optional<std::string> config_saved(const ConfigRecord& before, const ConfigRecord& after,
                                          const FileStatus& saved);

private:
  std::optional<std::string> write(LogEntry entry);

  AppendLog* out_;
  Clock& clock_;
};

}  // namespace valtren
