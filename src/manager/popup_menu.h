// The kit's pop-up menu: items in a framed window, a highlight bar, hot-key
// letters marked by "&" in the item texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "manager/window_kit.h"

namespace valtren {

struct MenuSpec {
  std::vector<std::string> items;  // "&" marks the hot-key letter, not shown
  WindowSpec window;               // frame corners, colours, style, effect
  uint8_t bar_attr = 0x70;         // the highlighted item
  uint8_t hot_attr = 0x04;         // hot-key letters of the other items
  int start_item = 1;              // 1-based item highlighted first
};

// The menu's key rules, without a screen. Up/Down move and wrap, Home/End go
// to the first/last item, Enter and Esc choose the highlighted item, a
// hot-key letter in either case chooses its item; other keys are ignored.
class MenuKeys {
public:
  MenuKeys(const std::vector<std::string>& items, int start_item);
  // The 1-based chosen item, or 0 when the key chose nothing.
  int press(uint16_t key);
  int highlighted() const { return current_; }

private:
  std::vector<char> hot_;  // upper-cased hot letter per item, 0 when none
  int current_;
};

// The item text without its "&" and the 0-based place of the hot letter
// (-1 when there is none).
std::string menu_item_label(std::string_view item, int* hot_index = nullptr);

// Defines window `handle` (if it is not defined yet), opens it (or draws it
// again when it is open), runs the menu and returns the 1-based chosen item.
// The window stays open.
int popup_menu(WindowKit& kit, int handle, const MenuSpec& spec);

}  // namespace valtren
