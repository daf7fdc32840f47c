// Drawing the four status pages. Each page is two rows of 80 cells in 0x70;
// the node number stands at row 23, column 0 in 0x4E.
#include "door/status_view.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "door/host_images.h"
#include "platform/cell_screen.h"
#include "records/users_sys.h"

namespace valtren {

namespace {

constexpr uint8_t status_attr = 0x70;
constexpr uint8_t node_attr = 0x4E;
constexpr uint8_t work_attr = 0x07;
constexpr Window status_window{23, 0, 24, 79};
constexpr Window work_window{0, 0, 22, 79};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buffer[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// The two rows as text. Every item is placed at its column or follows the
// last one and is cut at the row's end, so no figure however wide, and no
// control character in a caller's name or city, can wrap into the other row
// or scroll the status window.
class StatusRows {
public:
  // Puts `text` at `row` (23 or 24) and `col`; the next item follows it.
  void put(int row, int col, std::string_view text) {
    row_ = row - status_window.top;
    col_ = col;
    put(text);
  }
  void put(std::string_view text) {
    std::string& line = rows_[static_cast<std::size_t>(row_)];
    for (char c : text) {
      if (col_ >= CellScreen::cols) break;
      line[static_cast<std::size_t>(col_++)] = c;
    }
  }
  // The line end of the formats: on to row 24, column 0.
  void next_row() {
    row_ = 1;
    col_ = 0;
  }
  const std::string& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }

private:
  std::array<std::string, 2> rows_{std::string(CellScreen::cols, ' '),
                                   std::string(CellScreen::cols, ' ')};
  int row_ = 0, col_ = 0;
};

// The node number as the host writes it, at least two places wide; the
// page's own text starts after it.
struct Node {
  std::string text;
  int width() const { return static_cast<int>(text.size()); }
};

Node node_of(const StatusView& v) { return {format("%-2d", v.node)}; }

void draw_main(StatusRows& rows, const StatusView& v, const Node& node) {
  rows.put(23, 74, v.logon_time);
  rows.put(23, 69, format("%4d%c", v.minutes_on_today, v.sysop_flag));
  rows.put(23, node.width(),
           format("(%s) - %s - %s ", v.speed.c_str(), v.full_name.c_str(), v.city.c_str()));
  rows.put(23, 0, node.text);
  rows.next_row();
  rows.put(v.ansi_mode ? "G  " : "N  ");
  rows.put("(");
  rows.put(format("%02d-%02d-%02d", v.today_month, v.today_day, v.today_year % 100));
  rows.put(")");
  rows.put(format("    Times On=%-4u Sec=(%-5u)=%-3d  ALT-H=Help", unsigned{v.times_on},
                  unsigned{v.last_conference}, int{v.security}));
  rows.put(format(" [Morlix]  %4d ", int{v.minutes_left}));
  rows.put(format("%02d:%02d", v.now_hour, v.now_minute));
}

void draw_help(StatusRows& rows, const StatusView&, const Node& node) {
  rows.put(23, 0, node.text);
  // 80 characters: the two after the row's end are blanks.
  rows.put(23, node.width(),
           "Alt->            N=Next X=Dos                    F1/F2=Time F9/F10=Security     ");
  rows.put(24, 2,
           "         2=LkOut        4=Bell 5=Shell 6=Reg 7=Alarm 8=HngUp          10=Chat");
}

void draw_details(StatusRows& rows, const StatusView& v, const Node& node) {
  namespace f = users_sys_record;
  rows.put(23, 0, node.text);
  rows.put(23, node.width(),
           format(" %-*s / %-*s  E/D: %-8s  P/W: %-*s", text_room(f::business_phone),
                  v.business_phone.c_str(), text_room(f::home_phone), v.home_phone.c_str(),
                  day_number_to_date(v.registration_expires).c_str(), text_room(f::password),
                  masked(v.password).c_str()));
  rows.next_row();
  rows.put(format("  C1: %-*s  C2: %-*s", text_room(f::user_comment), v.user_comment.c_str(),
                  text_room(f::sysop_comment), v.sysop_comment.c_str()));
}

void draw_statistics(StatusRows& rows, const StatusView& v, const Node& node) {
  rows.put(23, 0, node.text);
  rows.put(23, node.width(), format("Msgs Left: %6ld", long{v.messages_left}));
  rows.put(format("  Files U/L: %6u", unsigned{v.files_uploaded}));
  rows.put(format("  Bytes U/L: %13ld", long{v.bytes_uploaded}));
  rows.next_row();
  rows.put(format("  Msgs Read: %6ld", long{v.messages_read}));
  rows.put(format("  Files D/L: %6u", unsigned{v.files_downloaded}));
  rows.put(format("  Bytes D/L: %13ld", long{v.bytes_downloaded}));
}

}  // namespace

std::string masked(const std::string& secret) { return std::string(secret.size(), '*'); }

void draw_status_view(CellScreen& screen, const StatusView& view, int page) {
  const uint16_t cursor = screen.cursor();
  StatusRows rows;
  const Node node = node_of(view);
  switch (page) {
    case 1: draw_help(rows, view, node); break;
    case 2: draw_details(rows, view, node); break;
    case 3: draw_statistics(rows, view, node); break;
    default: draw_main(rows, view, node); break;
  }
  // Placed cell by cell: the writer's state (a sequence the caller left
  // half-sent in the work area) is neither used nor disturbed.
  screen.put_text(status_window.top, 0, rows.row(0), status_attr);
  screen.put_text(status_window.bottom, 0, rows.row(1), status_attr);
  screen.recolor(Window{status_window.top, 0, status_window.top,
                        std::min(node.width(), CellScreen::cols) - 1},
                 node_attr);
  screen.set_attribute(work_attr);
  screen.set_window(work_window);
  screen.set_cursor(cursor);
}

}  // namespace valtren
