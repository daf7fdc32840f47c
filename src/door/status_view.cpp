// Drawing the four status pages. Each page starts from a cleared two-row
// window in 0x70; the node number stands at row 23, column 0 in 0x4E.
#include "door/status_view.h"

#include <cstdarg>
#include <cstdio>

#include "door/status_lines.h"
#include "platform/cell_screen.h"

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

void write_node(CellScreen& screen, const StatusView& view) {
  screen.set_attribute(node_attr);
  screen.write_at(23, 0, format("%-2d", view.node));
  screen.set_attribute(status_attr);
}

void draw_main(CellScreen& screen, const StatusView& v) {
  screen.write_at(23, 74, v.logon_time);
  screen.write_at(23, 69, format("%4d%c", v.word_180, v.sysop_flag));
  screen.write_at(23, 2,
                  format("(%s) - %s - %s ", v.speed.c_str(), v.full_name.c_str(), v.city.c_str()));
  write_node(screen, v);
  screen.write(v.ansi_mode ? "\nG  " : "\nN  ");
  screen.write("(");
  screen.write(format("%02d-%02d-%02d", v.today_month, v.today_day, v.today_year % 100));
  screen.write(")");
  screen.write(format("    Times On=%-4u Sec=(%-5u)=%-3d  ALT-H=Help", unsigned{v.times_on},
                      unsigned{v.word_186}, int{v.security}));
  screen.write(format(" [Morlix]  %4d ", int{v.minutes_left}));
  screen.write(format("%02d:%02d", v.now_hour, v.now_minute));
}

void draw_help(CellScreen& screen, const StatusView& v) {
  write_node(screen, v);
  screen.write_at(23, 2,
                  "Alt->            N=Next X=Dos                    F1/F2=Time F9/F10=Security     ");
  screen.write_at(24, 2,
                  "         2=LkOut        4=Bell 5=Shell 6=Reg 7=Alarm 8=HngUp          10=Chat");
}

void draw_details(CellScreen& screen, const StatusView& v) {
  write_node(screen, v);
  screen.write_at(23, 2,
                  format(" %-13s / %-13s  E/D: %-8s  P/W: %-12s\n\r", v.business_phone.c_str(),
                         v.home_phone.c_str(), day_number_to_date(v.expiry_day).c_str(),
                         masked(v.password).c_str()));
  screen.write(
      format("  C1: %-30s  C2: %-30s", v.user_comment.c_str(), v.sysop_comment.c_str()));
}

void draw_statistics(CellScreen& screen, const StatusView& v) {
  write_node(screen, v);
  screen.write_at(23, 2, format("Msgs Left: %6ld", long{v.messages_left}));
  screen.write(format("  Files U/L: %6u", unsigned{v.files_uploaded}));
  screen.write(format("  Bytes U/L: %13ld\n", long{v.bytes_uploaded}));
  screen.write(format("  Msgs Read: %6ld", long{v.messages_read}));
  screen.write(format("  Files D/L: %6u", unsigned{v.files_downloaded}));
  screen.write(format("  Bytes D/L: %13ld", long{v.bytes_downloaded}));
}

}  // namespace

std::string masked(const std::string& secret) { return std::string(secret.size(), '*'); }

void draw_status_view(CellScreen& screen, const StatusView& view, int page) {
  const uint16_t cursor = screen.cursor();
  // A sequence the caller left half-sent in the work area must not swallow
  // the status text, nor be broken by it.
  const AnsiState ansi = screen.ansi_state();
  screen.reset_ansi_state();
  screen.set_attribute(status_attr);
  screen.set_window(status_window);
  screen.clear_window();
  switch (page) {
    case 1: draw_help(screen, view); break;
    case 2: draw_details(screen, view); break;
    case 3: draw_statistics(screen, view); break;
    default: draw_main(screen, view); break;
  }
  screen.set_ansi_state(ansi);
  screen.set_attribute(work_attr);
  screen.set_window(work_window);
  screen.set_cursor(cursor);
}

}  // namespace valtren
