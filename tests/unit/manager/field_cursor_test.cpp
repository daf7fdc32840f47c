// The field cursor of the limits and paths screens: forward and back round
// every field and the one place past them; other keys leave it alone.
#include <gtest/gtest.h>

#include "manager/field_cursor.h"

namespace valtren {
namespace {

struct CursorCase {
  const char* why;
  uint16_t key;
  int field_no, fields, expected;
};

TEST(FieldCursor, MovesRoundTheFieldsAndThePlacePastThem) {
  const CursorCase cases[] = {
      {"Tab to the next field", keys::tab, 3, 75, 4},
      {"Enter to the next field", keys::enter, 0, 75, 1},
      {"Down from the last field to the place past it", keys::down, 74, 75, 75},
      {"forward from the place past them to the first", keys::tab, 75, 75, 0},
      {"Shift-Tab to the field before", keys::shift_tab, 4, 75, 3},
      {"Up from the first field to the place past them", keys::up, 0, 75, 75},
      {"one field: forward leaves it", keys::tab, 0, 1, 1},
      {"one field: forward comes back", keys::enter, 1, 1, 0},
      {"one field: back leaves it", keys::up, 0, 1, 1},
      {"one field: back comes back", keys::shift_tab, 1, 1, 0},
      {"PgDn moves no field", keys::pgdn, 7, 75, 7},
      {"Esc moves no field", keys::esc, 7, 75, 7},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(next_field_no(c.key, c.field_no, c.fields), c.expected);
  }
}

}  // namespace
}  // namespace valtren
