// The two status lines on rows 23-24 of the local screen: four pages the
// sysop cycles through with Alt-H. Nothing here goes to the caller.
#pragma once
#include <cstdint>
#include <string>

namespace valtren {

struct DoorState;

// Draws page 0 (main status) and makes it the current page.
void draw_status_lines(DoorState& state);
// Advances the page (3 wraps to 0) and draws it.
void show_next_status_page(DoorState& state);
// Draws the given page (0 to 3) and makes it current.
void draw_status_page(DoorState& state, int page);

// A registration-expiry day number as MM-DD-YY (years since 1900, modulo
// 100); 0 gives "00-00-00".
std::string day_number_to_date(uint16_t day_number);

// Fills the console's working switch values from the PCBOARD.SYS image once;
// later calls do nothing. Every console entry point calls it.
void take_console_values(DoorState& state);

}  // namespace valtren
