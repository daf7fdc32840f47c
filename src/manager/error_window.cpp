// The failure window: a red framed box in the middle of the screen whose
// text wraps inside it, closed again by any key.
#include "manager/error_window.h"

#include <algorithm>

namespace valtren {

namespace {

constexpr int window_width = 64;
constexpr int text_col = 2;
constexpr std::size_t text_width = window_width - 2 - 2 * text_col;
// Frame, a blank row above and below the text, the key line and the
// shadow's row must fit on the 25 rows.
constexpr std::size_t max_lines = 25 - 2 - 3 - 1;

void wrap_line(std::string_view line, std::size_t width, std::vector<std::string>& out) {
  while (line.size() > width) {
    std::size_t cut = line.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) {
      out.emplace_back(line.substr(0, width));
      line.remove_prefix(width);
    } else {
      out.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut + 1);
    }
  }
  out.emplace_back(line);
}

}  // namespace

std::vector<std::string> wrap_message(std::string_view message, std::size_t width) {
  std::vector<std::string> lines;
  width = std::max<std::size_t>(width, 1);
  for (;;) {
    std::size_t end = message.find('\n');
    std::string_view line = message.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    wrap_line(line, width, lines);
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
  return lines;
}

void show_error_window(WindowKit& kit, std::string_view message, std::string_view key_line) {
  std::vector<std::string> lines = wrap_message(message, text_width);
  if (lines.size() > max_lines) {
    lines.resize(max_lines);
    lines.back() = "...";
  }
  const int inner_rows = static_cast<int>(lines.size()) + 3;
  const int top = (25 - (inner_rows + 2)) / 2;
  const int left = (80 - window_width) / 2;
  const int win = kit.first_free_handle();
  if (win < 0) return;
  kit.set_animation_delay(1);
  kit.define_window(win, WindowSpec{left, top, left + window_width - 1, top + inner_rows + 1, 0x4F,
                                    0x4F, frame_style::double_lines, true, OpenEffect::explode});
  kit.set_title(win, " Error ", TitlePlace::centre, TitleBrackets::double_bars, 0x4E);
  kit.set_shadow_color(7);
  kit.open_window(win);
  kit.set_text_color(win, 0x4F);
  for (std::size_t i = 0; i < lines.size(); ++i)
    kit.put_string(win, text_col, static_cast<int>(i) + 1, lines[i]);
  kit.set_text_color(win, 0x4E);
  kit.put_string(win, text_col, inner_rows - 1, key_line);
  kit.hide_cursor();
  kit.read_key();
  kit.close_window(win);
  kit.hide_cursor();
}

}  // namespace valtren
