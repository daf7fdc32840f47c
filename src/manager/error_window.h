// The manager's message window for a failure the sysop must see: the whole
// message wrapped inside the window, then a key to go back to where it was.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "manager/window_kit.h"

namespace valtren {

// The message's lines ('\n' separated) broken to at most `width`
// characters: at the last blank that fits where there is one, else inside
// the word (a long path), so no character is lost.
std::vector<std::string> wrap_message(std::string_view message, std::size_t width);

// Shows `message` in a framed window over the screen with `key_line` below
// it, waits for a key and closes the window, which gives back the screen.
void show_error_window(WindowKit& kit, std::string_view message, std::string_view key_line);

}  // namespace valtren
