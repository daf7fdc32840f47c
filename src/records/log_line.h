// One line of the transaction log VALTREN.LOG, which the door and the
// manager both append to: the fields, their order and how a value is written.
//
// A line is the local time, then key=value fields in this fixed order, every
// field separated from the next by one TAB and the line ended by one LF:
//
//   2026-12-12T23:40:05+01:00  node=1  user=JOHN DOE  action=store-minutes
//   amount=10  minutes=40>50  bytes=6000>6000  adjust=-10  downloaded=3000
//   status=ok  detail=
//
//   time        ISO 8601 extended, with the offset as +hh:mm (RFC 3339)
//   node        the door's node number; "-" for the manager
//   user        the user's name as the host file holds it
//   action      one word (start, end, notice, store-minutes, ...)
//   amount      minutes or bytes moved or asked for, or the sysop's change
//   minutes     minute balance before>after the action
//   bytes       byte balance before>after the action
//   adjust      the host's minute adjustment (PCBOARD.SYS) after it
//   downloaded  the bytes downloaded today (USERS.SYS) after it
//   status      ok, refused, failed or notice; the exit status on "end"
//   detail      the reason, the failure or the fields changed, free text
//
// A field with no value is "-". Values are plain ASCII: a byte outside
// space..'~' becomes \xHH and a backslash \\, so no value holds a TAB or a
// line end and every line stays whole for grep and awk -F'\t'.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace valtren {

// The two balances of one account at one moment.
struct LogBalances {
  int16_t minutes = 0;
  int32_t bytes = 0;
};

struct LogEntry {
  std::string node = "-";
  std::string user = "-";
  std::string action;
  std::optional<int64_t> amount;
  std::optional<LogBalances> before, after;  // both or neither are shown
  std::optional<int16_t> minute_adjust;
  std::optional<int32_t> downloaded_today;
  std::string status;
  std::string detail;
};

// A line, LF included, is never longer than this: one write of it to a pipe
// (--log -) is then atomic too. A longer detail is cut and ends in "...".
inline constexpr std::size_t max_log_line = 4096;

// "2026-12-12T23:40:05+01:00" from a broken-down local time (its tm_gmtoff
// gives the offset; gmtime's gives +00:00).
std::string log_time_text(const std::tm& local);

// `raw` as a value: bytes outside space..'~' as \xHH, a backslash as \\.
std::string log_value_text(std::string_view raw);

// The whole line, ending in "\n".
std::string format_log_line(const std::tm& local, const LogEntry& entry);

// Adds "field before>after" to a detail's list of changes when the two
// differ, after `separator` when the list already holds one.
void add_number_change(std::string& changes, std::string_view field, int64_t before, int64_t after,
                       std::string_view separator = ", ");

}  // namespace valtren
