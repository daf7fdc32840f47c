// Telling a field the sysop passed through from one the sysop typed in,
// when the value's text was cut to fit the field.
#include "manager/cut_field.h"

#include <algorithm>

namespace valtren {

std::string field_start_text(std::string_view full, int width) {
  return std::string(full.substr(0, static_cast<std::size_t>(std::max(width, 0))));
}

bool cut_text_left_alone(std::string_view full, int width, std::string_view edited) {
  if (full.size() <= static_cast<std::size_t>(std::max(width, 0))) return false;
  // Trailing blanks as the editor leaves them: removed, except in the first
  // position.
  std::string untouched = field_start_text(full, width);
  while (untouched.size() > 1 && untouched.back() == ' ') untouched.pop_back();
  return edited == untouched;
}

}  // namespace valtren
