// The eleven @-macros and their values. A name counts only as written in
// the table, upper case, between two '@'.
#include "door/macros.h"

#include <string>

#include "door/call_figures.h"
#include "door/host_files.h"
#include "door/host_images.h"

namespace valtren {
namespace {

// Plain decimal, with a leading minus for a negative value.
std::string number(long value) { return std::to_string(value); }

}  // namespace

// Only ASCII letters change case, and other bytes pass through. For example, "o'BRIEN" lowers to
// "o'brien", then its first letter rises to give "O'brien". An empty name stays empty.
std::string capitalised_first_name(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// The whole name must match exactly, '@' signs and case included. So "@first@" returns false and
// leaves value as it was.
bool macro_value(const HostImages& host, const CallFigures& figures, std::string_view name,
                 std::string& value) {
  if (name == "@BYTESLEFT@") {
    // A daily allowance equal to 32767 shows the word UNLIMITED instead of a figure.
    value = daily_allowance(host) == 32767 ? "UNLIMITED" : number(bytes_left_today(host));
  } else if (name == "@BYTESAVAIL@" || name == "@BYTESDEP@" || name == "@BYTESWD@") {
    // All three names give the same figure, figures.last_bytes.
    value = number(figures.last_bytes);
  } else if (name == "@BYTESUSED@") {
    int32_t today = bytes_downloaded_today(host);
    // A count of zero or below shows as "0".
    value = today > 0 ? number(today) : "0";
  } else if (name == "@TBYTESWD@") {
    value = number(figures.bank.bytes_used_today);
  } else if (name == "@TBYTESDEP@") {
    value = number(figures.bank.bytes_balance);
  } else if (name == "@TIMELEFT@") {
    value = number(figures.minutes_left);
  } else if (name == "@MINDEP@" || name == "@MINAVAIL@") {
    value = number(figures.last_minutes);
  } else if (name == "@FIRST@") {
    value = capitalised_first_name(host.call.first_name);
  } else {
    return false;
  }
  return true;
}

}  // namespace valtren
