// The two status lines on rows 23-24 of the local screen: four pages the
// sysop cycles through with Alt-H. Nothing here goes to the caller.
#pragma once

namespace valtren {

struct CallDevices;
struct CallFigures;
struct ConsoleState;
struct HostImages;

// Draws page 0 (main status) and makes it the current page.
void draw_status_lines(CallDevices& io, const HostImages& host, const CallFigures& figures,
                       ConsoleState& console);
// Advances the page (3 wraps to 0) and draws it.
void show_next_status_page(CallDevices& io, const HostImages& host, const CallFigures& figures,
                           ConsoleState& console);
// Draws the given page (0 to 3) and makes it current.
void draw_status_page(CallDevices& io, const HostImages& host, const CallFigures& figures,
                      ConsoleState& console, int page);

// Fills the console's working switch values from the PCBOARD.SYS image once;
// later calls do nothing. Every console entry point calls it.
void take_console_values(ConsoleState& console, const HostImages& host);

}  // namespace valtren
