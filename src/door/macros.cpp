// The eleven @-macros and their values. A name counts only as written in
// the table, upper case, between two '@'.
#include "door/macros.h"

#include <string>

#include "door/bank_services.h"
#include "door/caller_output.h"
#include "door/door_state.h"
#include "door/host_files.h"

namespace valtren {
namespace {

constexpr std::size_t longest_reach = 20;  // characters searched for the closing '@'

std::string number(long value) { return std::to_string(value); }

}  // namespace

std::string capitalised_first_name(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

bool macro_value(const DoorState& state, std::string_view name, std::string& value) {
  if (name == "@BYTESLEFT@") {
    value = daily_allowance(state) == 32767 ? "UNLIMITED" : number(bytes_left_today(state));
  } else if (name == "@BYTESAVAIL@" || name == "@BYTESDEP@" || name == "@BYTESWD@") {
    value = number(state.last_bytes);
  } else if (name == "@BYTESUSED@") {
    int32_t today = bytes_downloaded_today(state);
    value = today > 0 ? number(today) : "0";
  } else if (name == "@TBYTESWD@") {
    value = number(state.bank.bytes_used_today);
  } else if (name == "@TBYTESDEP@") {
    value = number(state.bank.bytes_balance);
  } else if (name == "@TIMELEFT@") {
    value = number(state.minutes_left);
  } else if (name == "@MINDEP@" || name == "@MINAVAIL@") {
    value = number(state.last_minutes);
  } else if (name == "@FIRST@") {
    value = capitalised_first_name(state.call.first_name);
  } else {
    return false;
  }
  return true;
}

std::size_t expand_macro(DoorState& state, std::string_view text) {
  if (text.empty() || text[0] != '@') return 0;
  std::size_t close = text.find('@', 1);
  if (close == std::string_view::npos || close > longest_reach) return 0;
  std::string_view name = text.substr(0, close + 1);
  std::string value;
  if (!macro_value(state, name, value)) return 0;
  say(state, value);
  return name.size();
}

}  // namespace valtren
