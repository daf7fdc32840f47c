// The transaction log's line: fixed fields, TAB between them, every value
// written so that it cannot break the line.
#include "records/log_line.h"

#include <cstdio>
#include <cstdlib>

namespace valtren {
namespace {

// One byte as it stands in a value.
void append_escaped(std::string& out, unsigned char c) {
  // The backslash is doubled so that a literal \x in the text stays distinct from an escape; a TAB
  // (0x09) becomes \x09.
  if (c == '\\') {
    out += "\\\\";
  } else if (c >= 0x20 && c <= 0x7E) {
    out += static_cast<char>(c);
  } else {
    // The buffer holds the four characters of \xHH plus the terminator that snprintf writes.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", unsigned{c});
    out += hex;
  }
}

std::string number_or_dash(const std::optional<int64_t>& n) {
  // An absent number prints "-", while a present 0 prints "0".
  return n ? std::to_string(*n) : "-";
}

// "before>after" of one balance, or "-" when the account is not known.
template <typename Pick>
std::string before_after(const LogEntry& e, Pick pick) {
  if (!e.before || !e.after) return "-";
  return std::to_string(pick(*e.before)) + ">" + std::to_string(pick(*e.after));
}

void add_field(std::string& line, std::string_view key, std::string_view value) {
  line += '\t';
  line += key;
  line += '=';
  line += value;
}

}  // namespace

std::string log_time_text(const std::tm& local) {
  char date[80];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // tm_gmtoff is the offset east of UTC in seconds: 3600 gives +01:00 and -19800 gives -05:30; the
  // % 100 keeps the hour at two digits.
  const long offset = local.tm_gmtoff;
  const long minutes = std::labs(offset) / 60;
  char zone[48];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60 % 100,
                minutes % 60);
  return std::string(date) + zone;
}

std::string log_value_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) append_escaped(out, static_cast<unsigned char>(c));
  return out;
}

std::string format_log_line(const std::tm& local, const LogEntry& e) {
  std::string line = log_time_text(local);
  // An empty text becomes "-", so every field has a value.
  add_field(line, "node", log_value_text(e.node.empty() ? "-" : e.node));
  add_field(line, "user", log_value_text(e.user.empty() ? "-" : e.user));
  add_field(line, "action", log_value_text(e.action.empty() ? "-" : e.action));
  add_field(line, "amount", number_or_dash(e.amount));
  add_field(line, "minutes", before_after(e, [](const LogBalances& b) { return b.minutes; }));
  add_field(line, "bytes", before_after(e, [](const LogBalances& b) { return b.bytes; }));
  add_field(line, "adjust", number_or_dash(e.minute_adjust));
  add_field(line, "downloaded", number_or_dash(e.downloaded_today));
  add_field(line, "status", log_value_text(e.status.empty() ? "-" : e.status));
  // The detail field comes last, so cutting it never moves another field.
  line += "\tdetail=";
  // The detail takes what room is left; escapes are never split.
  constexpr std::string_view cut_mark = "...";
  // This is the room left after the fixed part and the final LF; it is 0 when that part already
  // reaches the limit.
  const std::size_t room = max_log_line > line.size() + 1 ? max_log_line - line.size() - 1 : 0;
  std::string detail;
  for (std::size_t i = 0; i < e.detail.size(); ++i) {
    std::string one;
    append_escaped(one, static_cast<unsigned char>(e.detail[i]));
    const bool last = i + 1 == e.detail.size();
    // Each byte's escape goes in whole or not at all, and unless it is the last byte, space for
    // "..." is kept behind it: with a room of 10, "abcdefghijkl" becomes "abcdefg...".
    if (detail.size() + one.size() + (last ? 0 : cut_mark.size()) > room) {
      detail += cut_mark;
      break;
    }
    detail += one;
  }
  line += detail;
  line += '\n';
  return line;
}

void add_number_change(std::string& changes, std::string_view field, int64_t before, int64_t after,
                       std::string_view separator) {
  // An unchanged value adds nothing, and the separator only goes between entries, as in "minutes
  // 40>50, bytes 6000>5000".
  if (before == after) return;
  if (!changes.empty()) changes += separator;
  changes += std::string(field) + " " + std::to_string(before) + ">" + std::to_string(after);
}

}  // namespace valtren
