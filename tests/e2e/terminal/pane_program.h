// The program run inside tmux by the terminal tests.
#pragma once
#include <string>

namespace valtren {
int run_pane_program(const std::string& dump_path);
}
