// The menu loop and the ways back to the host. The level's two limits to
// store switch each kind of service (and its menu lines) on or off.
#include "door/main_menu.h"

#include <cctype>

#include "door/bank_services.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_state.h"

namespace valtren {
namespace {

void show_line(DoorState& state, PromptLine line) { say(state, prompt_line(state, line)); }

void line_then_new_lines(DoorState& state, PromptLine line, int count) {
  show_line(state, line);
  for (int i = 0; i < count; ++i) new_line(state);
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

void clear_screen(DoorState& state) {
  if (state.ansi_mode) say(state, "\x1b[40m\x1b[2J");
}

void return_to_host(DoorState& state) {
  local_write(state, "\x1b[0m");
  new_line(state);
  new_line(state);
  say(state, "Returning To BBS!!");
  end_call(state, 0);
}

void goodbye(DoorState& state) {
  new_line(state);
  new_line(state);
  show_line(state, PromptLine::goodbye);
  new_line(state);
  new_line(state);
  hang_up(state);
  end_call(state, 0);
}

void run_main_menu(DoorState& state) {
  int row = state.level_row < ConfigRecord::rows ? state.level_row : 0;
  bool time_on = state.config.max_minutes_to_store[row] > 0;
  bool bytes_on = state.config.max_bytes_to_store[row] > 0;
  for (;;) {
    clear_screen(state);
    line_then_new_lines(state, PromptLine::menu_title, 2);
    line_then_new_lines(state, PromptLine::menu_statement, 1);
    line_then_new_lines(state, PromptLine::menu_colour, 1);
    line_then_new_lines(state, PromptLine::menu_goodbye, 1);
    line_then_new_lines(state, PromptLine::menu_quit, 2);
    if (bytes_on) line_then_new_lines(state, PromptLine::menu_store_bytes, 1);
    if (time_on) line_then_new_lines(state, PromptLine::menu_store_time, 1);
    if (bytes_on) line_then_new_lines(state, PromptLine::menu_withdraw_bytes, 1);
    if (time_on) line_then_new_lines(state, PromptLine::menu_withdraw_time, 1);
    new_line(state);
    if (time_on && bytes_on) {
      show_line(state, PromptLine::menu_time_figures);
      say(state, " ");
      show_line(state, PromptLine::menu_bytes_figures);
    } else if (time_on) {
      show_line(state, PromptLine::menu_time_figures_only);
    } else if (bytes_on) {
      show_line(state, PromptLine::menu_bytes_figures_only);
    }
    show_line(state, PromptLine::menu_choice);
    say(state, " ");
    read_line(state, 2);
    new_line(state);

    char command = state.input_line.size() > 0 ? upper(state.input_line[0]) : 0;
    char sub = state.input_line.size() > 1 ? upper(state.input_line[1]) : 0;
    switch (command) {
      case 'D': show_statement(state); break;
      case 'G': goodbye(state);
      case 'M':
        if (state.ansi_mode) {
          say(state, "@X07");
          state.ansi_mode = false;
        } else {
          state.ansi_mode = true;
        }
        break;
      case 'Q': return;
      case 'S':
        if (sub == 'T' && time_on) store_time(state);
        if (sub == 'B' && bytes_on) store_bytes(state);
        break;
      case 'W':
        if (sub == 'T' && time_on) withdraw_time(state);
        if (sub == 'B' && bytes_on) withdraw_bytes(state);
        break;
      default: break;
    }
  }
}

}  // namespace valtren
