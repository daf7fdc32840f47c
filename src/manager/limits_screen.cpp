// The security limits editor: 17 pages of 15 rows, five cells a row, each
// typed value stored in its field's width without range checks.
#include "manager/limits_screen.h"

#include <cstdio>

#include "manager/cut_field.h"
#include "manager/field_cursor.h"
#include "records/text_to_number.h"

namespace valtren {
namespace {

// 17 pages of 15 rows reach rows 0 to 254; every row index below is page * 15 plus the row on the
// page.
constexpr int pages = 17;
constexpr int rows_per_page = 15;
constexpr int cells_per_page = rows_per_page * 5;  // 75 is the passing value
constexpr int first_row_on_screen = 4;

struct Column {
  int width;
  int col;
};
// Each width matches the format_cell width of its column, which is 3, 5, 5, 9 and 9.
constexpr Column columns[5] = {{3, 3}, {5, 17}, {5, 33}, {9, 42}, {9, 54}};

// Numbers are right-aligned to the field width, but one wider than the width prints in full:
// 2147483647 is 10 characters against a width of 9. The cut is made by the caller.
std::string format_cell(const ConfigRecord& config, int row, int column) {
  char text[16];
  switch (column) {
    case 0: std::snprintf(text, sizeof text, "%3d", config.security_levels[row]); break;
    case 1: std::snprintf(text, sizeof text, "%5d", config.max_minutes_per_day[row]); break;
    case 2: std::snprintf(text, sizeof text, "%5d", config.max_minutes_to_store[row]); break;
    case 3: std::snprintf(text, sizeof text, "%9d", static_cast<int>(config.max_bytes_per_day[row])); break;
    default: std::snprintf(text, sizeof text, "%9d", static_cast<int>(config.max_bytes_to_store[row])); break;
  }
  return text;
}

// The low bits of the typed number, as wide as the field.
void store_cell(ConfigRecord& config, int row, int column, std::string_view text) {
  // The number's low bits are kept, so 300 typed as a level is stored as 44, and 40000 typed as
  // minutes is stored as -25536.
  const int64_t value = text_to_number(text);
  switch (column) {
    case 0: config.security_levels[row] = static_cast<uint8_t>(value); break;
    case 1: config.max_minutes_per_day[row] = static_cast<int16_t>(value); break;
    case 2: config.max_minutes_to_store[row] = static_cast<int16_t>(value); break;
    case 3: config.max_bytes_per_day[row] = static_cast<int32_t>(value); break;
    default: config.max_bytes_to_store[row] = static_cast<int32_t>(value); break;
  }
}

void show_page(WindowKit& kit, int win, const ConfigRecord& config, int page) {
  kit.set_text_color(win, 0x4F);
  for (int r = 0; r < rows_per_page; ++r)
    for (int c = 0; c < 5; ++c)
      show_field(kit, win, columns[c].width, format_cell(config, page * rows_per_page + r, c),
                 columns[c].col, first_row_on_screen + r);
  char number[8];
  // The page number lands in the blank between "Page" and "of 17" on the footer line.
  std::snprintf(number, sizeof number, "%2d", page + 1);
  kit.set_text_color(win, 0x1E);
  kit.put_string(win, 66, 21, number);
}

}  // namespace

void edit_security_limits(ManagerState& state) {
  WindowKit& kit = state.kit;
  kit.set_animation_delay(2);
  const int win = kit.first_free_handle();
  kit.define_window(win, WindowSpec{0, 0, 79, 23, 0x4F, 0x4F, frame_style::double_lines, false,
                                    OpenEffect::explode});
  kit.set_title(win, " Security Limits ", TitlePlace::left, TitleBrackets::double_bars, 0x4F);
  kit.open_window(win);
  install_field_keys(kit);

  kit.set_text_color(win, 0x4E);
  kit.put_string(win, 1, 1, "  User     Max Minutes    Max Minutes    Max Bytes   Max Bytes");
  kit.put_string(win, 1, 2, "Security     Per Day       To Store       Per Day    To Store");
  kit.set_text_color(win, 0x1E);
  kit.put_string(win, 1, 21,
                 "       PgDn=Next Page   PgUp=Previous Page                  Page    of 17   ");

  int page = 0;
  int field_no = 0;
  uint16_t key = 0;
  do {
    show_page(kit, win, state.config, page);
    kit.set_text_color(win, 0x1F);
    // The place past the 75 fields edits nothing. `key` is still the key that moved there, so
    // next_field_no applies it again: Tab from field 74 goes on to 0, and Up from field 0 goes on
    // to 74.
    if (field_no < cells_per_page) {
      // Field 17 on page 2 is row 2 * 15 + 17 / 5 = 33, column 17 % 5 = 2.
      const int row = page * rows_per_page + field_no / 5;
      const int column = field_no % 5;
      const std::string full = format_cell(state.config, row, column);
      std::string text = field_start_text(full, columns[column].width);
      kit.goto_xy(win, columns[column].col, first_row_on_screen + field_no / 5);
      key = kit.edit_field(win, text, columns[column].width);
      // A limit of 2147483647 or -31073 shows cut short; passing through
      // its cell keeps the number.
      if (!cut_text_left_alone(full, columns[column].width, text))
        store_cell(state.config, row, column, text);
    }
    field_no = next_field_no(key, field_no, cells_per_page);
    // Page keys leave field_no unchanged, so the cursor keeps its cell position on the new page.
    // Adding pages keeps the operand positive, so PgUp on page 0 goes to page 16.
    if (key == keys::pgdn)
      page = (page + 1) % pages;
    else if (key == keys::pgup)
      page = (page + pages - 1) % pages;
  } while (key != keys::esc);

  // Only Esc ends the loop; the changed limits stay in state.config and are not written here.
  kit.close_window(win);
  kit.hide_cursor();
}

}  // namespace valtren
