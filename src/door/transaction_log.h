// The door's lines in the transaction log (records/log_line.h): the call's
// start and its end with the exit status, every bank transaction completed,
// refused or failed, every sysop change to the caller's account or the host
// files, and every message meant for the sysop's eyes only. The log is no
// part of a transaction: a line that cannot be written is told to the sysop
// once and changes nothing else.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/prompt_lines.h"
#include "records/log_line.h"

namespace valtren {

class AppendLog;
class LoggedChange;
struct CallDevices;
struct CallFigures;
struct HostImages;
struct UserFields;

class TransactionLog {
public:
  // `out` null: no log, every line is dropped.
  TransactionLog(AppendLog* out, CallDevices& io, const HostImages& host,
                 const CallFigures& figures)
      : out_(out), io_(io), host_(host), figures_(figures) {}
  TransactionLog(const TransactionLog&) = delete;
  TransactionLog& operator=(const TransactionLog&) = delete;

  // The start line, once the host files are read: from then on every line
  // names the node and the caller.
  void start();
  // Writes `entry` as one line with the time, the node and the caller's
  // name filled in.
  void write(LogEntry entry);
  // The account now (meaningful once the bank record is read).
  LogBalances balances() const;
  // The host's minute adjustment and today's downloaded bytes now.
  void fill_host_figures(LogEntry& entry) const;

  bool host_read = false;    // node and name are known
  bool bank_read = false;    // the account is known
  LogBalances opening;       // the account as the call found it
  std::string ending;        // why the call ends, for the end line
  LoggedChange* open_change = nullptr;  // innermost change being written

private:
  AppendLog* out_;
  CallDevices& io_;
  const HostImages& host_;
  const CallFigures& figures_;
};

// The door's log events; each does nothing when the call keeps no log.

// Once the host files are read: node, name, minutes left.
void log_start(CallDevices& io);
// Once the bank record is read: the account the end line starts from.
void log_bank_read(CallDevices& io);
// A message for the sysop's eyes only. While a change is being written it
// becomes part of that change's line instead of a line of its own.
void log_notice(CallDevices& io, std::string_view text);
// Why the call is about to end; the first reason given is kept.
void log_ending(CallDevices& io, std::string_view why);
// The call's last line: the account from the start to now, the exit status.
void log_end(CallDevices& io, int status);
// A transaction the door refused; `amount` is what was asked, if anything.
void log_refusal(CallDevices& io, std::string_view action, std::optional<int64_t> amount,
                 std::string_view reason);
// A change that writes no file (the sysop's time and security keys).
void log_change(CallDevices& io, std::string_view action, std::optional<int64_t> amount,
                std::string_view detail);

// The sysop's keys: the minutes a time key moved and the minutes left
// before and now; a security key's level before and after (neither is
// written to a file until a lock-out or a registration).
void log_time_key(CallDevices& io, const CallFigures& figures, int moved, int16_t left_before);
void log_security_key(CallDevices& io, int16_t before, int16_t after);
// "sysop flag blank>X".
std::string sysop_flag_change(char before, char after);
// The fields a registration changed. The password is a secret: only that
// it changed, never what it is nor how long.
std::string registration_changes(const UserFields& before, const UserFields& after);
// A prompt line as a log detail: its colour codes taken out.
std::string plain_prompt_text(std::string_view line);
// Why the bank refused, for a refusal's prompt line: the reason in plain
// words, then the line number and the line as the caller saw it.
std::string refusal_reason(PromptLine line, std::string_view line_text);

// A change to the host files while it is written. Messages for the sysop
// meanwhile (the file, the step, the reason of a failure) become its
// detail. done() writes it as completed; failed(), or leaving the scope
// without either (the call ended in the middle), as failed.
class LoggedChange {
public:
  // `before` is the account before the change (the account now when not
  // given); the account after is taken when the line is written.
  LoggedChange(CallDevices& io, std::string action, std::optional<int64_t> amount,
               std::optional<LogBalances> before, std::string detail = {});
  ~LoggedChange();
  LoggedChange(const LoggedChange&) = delete;
  LoggedChange& operator=(const LoggedChange&) = delete;

  void done();
  void failed();
  void note(std::string text) { notes_.push_back(std::move(text)); }

private:
  void finish(const char* status);

  TransactionLog* log_;
  LoggedChange* outer_ = nullptr;
  bool finished_ = false;
  std::string action_;
  std::optional<int64_t> amount_;
  std::optional<LogBalances> before_;
  std::string detail_;
  std::vector<std::string> notes_;
};

}  // namespace valtren
