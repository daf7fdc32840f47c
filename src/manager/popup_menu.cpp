// The kit's pop-up menu: drawing the items and the highlight bar, and the
// key rules that move the bar or choose an item.
#include "manager/popup_menu.h"

#include <algorithm>
#include <cctype>

#include "platform/keys.h"

namespace valtren {

std::string menu_item_label(std::string_view item, int* hot_index) {
  std::string label;
  int hot = -1;
  for (std::size_t i = 0; i < item.size(); ++i) {
    // Only the first '&' that has a character after it marks the hot key, and it is dropped from
    // the label. "   &E)xit" gives "   E)xit" with hot index 3; a trailing or later '&' stays as
    // text.
    if (item[i] == '&' && hot < 0 && i + 1 < item.size()) {
      hot = static_cast<int>(label.size());
      continue;
    }
    label.push_back(item[i]);
  }
  if (hot_index) *hot_index = hot;
  return label;
}

MenuKeys::MenuKeys(const std::vector<std::string>& items, int start_item) {
  for (const auto& item : items) {
    int hot = -1;
    const std::string label = menu_item_label(item, &hot);
    hot_.push_back(hot < 0 ? '\0'
                           : static_cast<char>(std::toupper(static_cast<unsigned char>(label[hot]))));
  }
  const int count = static_cast<int>(hot_.size());
  // The start item is kept within 1..count, so 0 opens on item 1.
  current_ = count == 0 ? 0 : std::clamp(start_item, 1, count);
}

int MenuKeys::press(uint16_t key) {
  const int count = static_cast<int>(hot_.size());
  if (count == 0) return 0;
  const uint8_t ch = keys::character(key);
  // Character 0 or 0xE0 marks an extended key. Its scan code is shifted back to compare with the
  // key constants, and Up and Down wrap around the ends.
  if (ch == 0 || ch == 0xE0) {
    switch (static_cast<uint16_t>(keys::scan_code(key) << 8)) {
      case keys::up: current_ = current_ == 1 ? count : current_ - 1; break;
      case keys::down: current_ = current_ == count ? 1 : current_ + 1; break;
      case keys::home: current_ = 1; break;
      case keys::end: current_ = count; break;
      default: break;
    }
    return 0;
  }
  // Esc chooses the highlighted item just as Enter does; it does not cancel.
  if (key == keys::enter || key == keys::esc) return current_;
  const char upper = static_cast<char>(std::toupper(ch));
  for (int i = 0; i < count; ++i)
    if (hot_[i] != '\0' && hot_[i] == upper) return current_ = i + 1;
  return 0;
}

namespace {

void draw_items(WindowKit& kit, int handle, const MenuSpec& spec, int highlighted) {
  const uint8_t text_attr = spec.window.text_attr;
  for (int i = 0; i < static_cast<int>(spec.items.size()); ++i) {
    int hot = -1;
    const std::string label = menu_item_label(spec.items[i], &hot);
    const bool bar = i + 1 == highlighted;
    kit.set_text_color(handle, bar ? spec.bar_attr : text_attr);
    kit.put_string(handle, 0, i, label);
    // The hot letter is overdrawn in hot_attr only on items without the bar.
    if (!bar && hot >= 0) {
      kit.set_text_color(handle, spec.hot_attr);
      kit.put_char(handle, hot, i, static_cast<uint8_t>(label[hot]));
    }
  }
  kit.set_text_color(handle, text_attr);
}

}  // namespace

int popup_menu(WindowKit& kit, int handle, const MenuSpec& spec) {
  if (spec.items.empty()) return 0;
  kit.define_window(handle, spec.window);
  kit.open_window(handle);
  MenuKeys menu(spec.items, spec.start_item);
  for (;;) {
    draw_items(kit, handle, spec, menu.highlighted());
    if (int chosen = menu.press(kit.read_key())) {
      // The last draw puts the bar on the chosen item before returning. The window is left open
      // for the caller to close.
      draw_items(kit, handle, spec, chosen);
      return chosen;
    }
  }
}

}  // namespace valtren
