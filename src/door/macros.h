// The door's @-macros: the caller's figures written in place of their names.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace valtren {

struct DoorState;

// `text` starts at an '@' that does not begin an "@X" code. When a macro
// name starts here, writes its value with say and returns the length of the
// name (both '@' included); otherwise returns 0 and writes nothing.
std::size_t expand_macro(DoorState& state, std::string_view text);

// The value of a macro name ("@FIRST@" etc.) into `value`; false when the
// name is not one of the eleven.
bool macro_value(const DoorState& state, std::string_view name, std::string& value);

// "McDONALD" -> "Mcdonald".
std::string capitalised_first_name(std::string_view name);

}  // namespace valtren
