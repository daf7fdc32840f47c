// The door's one road for output: every text reaches the caller's line and
// the sysop's local screen, with "@X" colour codes and @-macros acted on.
// Nothing here waits or runs a guard; the guarded writers (send_raw,
// new_line) are call_guards'.
#pragma once
#include <cstdint>
#include <string_view>

namespace valtren {

struct CallDevices;

// Writes text as it stands: "@X" codes and macros are acted on, a percent
// sign is a percent sign. Any length.
void say(CallDevices& io, std::string_view text);
// printf-style formatting first (for the door's own format texts only; never
// pass sysop text as the format), then as say(). Never truncates.
void sayf(CallDevices& io, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The two characters after "@X".
void send_colour_code(CallDevices& io, char background, char foreground);
// One character to the line (line-end rule in remote mode) and the screen.
void put_caller_char(CallDevices& io, uint8_t ch);
// Text to the line only, untranslated, while the carrier holds (local mode:
// to the local screen).
void send_to_modem(CallDevices& io, std::string_view text);
// Clears the caller's screen and the local one when colour is on, the
// cursor put at the top left.
void clear_screen(CallDevices& io);

// `text` starts at an '@' that does not begin an "@X" code. When a macro
// name starts here, writes its value (from the call's macro source) with
// say and returns the length of the name (both '@' included); otherwise
// returns 0 and writes nothing.
std::size_t expand_macro(CallDevices& io, std::string_view text);

// The ANSI sequence of an "@X" code: foreground prefix of `foreground`
// followed by the background suffix of `background` (no blink).
std::string_view colour_prefix(char foreground);
std::string_view colour_suffix(char background);

}  // namespace valtren
