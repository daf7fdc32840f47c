// Where the edit keys move a screen's field cursor: Tab, Enter and Down to
// the next field, Shift-Tab and Up to the one before, round through `fields`
// fields and one place past them where no field is edited.
#pragma once
#include <cstdint>

#include "platform/keys.h"

namespace valtren {

inline int next_field_no(uint16_t key, int field_no, int fields) {
  switch (key) {
    case keys::tab:
    case keys::enter:
    case keys::down:
      return field_no < fields ? field_no + 1 : 0;
    case keys::shift_tab:
    case keys::up:
      return field_no > 0 ? field_no - 1 : fields;
    default:
      return field_no;
  }
}

}  // namespace valtren
