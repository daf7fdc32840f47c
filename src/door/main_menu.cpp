// The menu loop. The level's two limits to store switch each kind of
// service (and its menu lines) on or off.
#include "door/main_menu.h"

#include <cctype>
#include <string>

#include "door/bank_services.h"
#include "door/call_devices.h"
#include "door/call_exits.h"
#include "door/call_figures.h"
#include "door/call_guards.h"
#include "door/caller_input.h"
#include "door/caller_output.h"
#include "door/prompt_text.h"

namespace valtren {
namespace {

// Goes through unsigned char because std::toupper is undefined for negative char values.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

void run_main_menu(CallDevices& io, HostImages& host, CallFigures& figures, const DoorTexts& texts) {
  // Both are read once on entry, so the services and their menu lines stay fixed for this menu.
  bool time_on = figures.limits.minutes_to_store > 0;
  bool bytes_on = figures.limits.bytes_to_store > 0;
  auto show_line = [&](PromptLine line) { show_prompt(io, texts, line); };
  auto line_then_new_lines = [&](PromptLine line, int count) {
    show_line(line);
    for (int i = 0; i < count; ++i) new_line(io, figures);
  };
  // Each pass clears and redraws the whole menu, then acts on one answer. Only Q returns.
  for (;;) {
    clear_screen(io);
    line_then_new_lines(PromptLine::menu_title, 2);
    line_then_new_lines(PromptLine::menu_statement, 1);
    line_then_new_lines(PromptLine::menu_colour, 1);
    line_then_new_lines(PromptLine::menu_goodbye, 1);
    line_then_new_lines(PromptLine::menu_quit, 2);
    if (bytes_on) line_then_new_lines(PromptLine::menu_store_bytes, 1);
    if (time_on) line_then_new_lines(PromptLine::menu_store_time, 1);
    if (bytes_on) line_then_new_lines(PromptLine::menu_withdraw_bytes, 1);
    if (time_on) line_then_new_lines(PromptLine::menu_withdraw_time, 1);
    new_line(io, figures);
    // With both kinds on, the two figure lines share one line with a blank between them. With
    // neither on, no figures line is shown.
    if (time_on && bytes_on) {
      show_line(PromptLine::menu_time_figures);
      say(io, " ");
      show_line(PromptLine::menu_bytes_figures);
    } else if (time_on) {
      show_line(PromptLine::menu_time_figures_only);
    } else if (bytes_on) {
      show_line(PromptLine::menu_bytes_figures_only);
    }
    show_line(PromptLine::menu_choice);
    say(io, " ");
    // Only the first two characters are used: a command letter and, for S or W, T or B.
    const std::string answer = read_line(io, figures, 2);
    new_line(io, figures);

    // An empty answer gives 0, which falls to default, so the menu is drawn again.
    char command = answer.size() > 0 ? upper(answer[0]) : 0;
    char sub = answer.size() > 1 ? upper(answer[1]) : 0;
    switch (command) {
      case 'D': show_statement(io, host, figures, texts); break;
      case 'G': goodbye(io, figures, texts);
      case 'M':
        if (io.ansi_mode) {
          // Said while ansi_mode is still set, before the flag is cleared.
          say(io, "@X07");
          io.ansi_mode = false;
        } else {
          io.ansi_mode = true;
        }
        break;
      case 'Q': return;
      case 'S':
        // Both letters are uppercased, so "sb" acts as "SB". Any other second letter, or a kind
        // the level switches off, does nothing, and the menu is drawn again.
        if (sub == 'T' && time_on) store_time(io, host, figures, texts);
        if (sub == 'B' && bytes_on) store_bytes(io, host, figures, texts);
        break;
      case 'W':
        if (sub == 'T' && time_on) withdraw_time(io, host, figures, texts);
        if (sub == 'B' && bytes_on) withdraw_bytes(io, host, figures, texts);
        break;
      default: break;
    }
  }
}

}  // namespace valtren
