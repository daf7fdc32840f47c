// A value whose text is wider than its field on screen reaches the field
// editor cut short; when the sysop leaves that cut text as it was, the value
// stays whole instead of becoming what the cut text says.
#pragma once
#include <string>
#include <string_view>

namespace valtren {

// The text a field edit starts from: `full` cut to the field's `width`.
std::string field_start_text(std::string_view full, int width);

// True when `full` did not fit in `width` and `edited`, the text the field
// editor handed back, is its cut text as the editor leaves it untouched:
// the value must then be kept. False for any text the sysop changed, and
// whenever the value fitted (storing it again changes nothing).
bool cut_text_left_alone(std::string_view full, int width, std::string_view edited);

}  // namespace valtren
