// The door's one road for output: every text reaches the caller's line and
// the sysop's local screen, with "@X" colour codes and @-macros acted on.
#pragma once
#include <cstdint>
#include <string_view>

namespace valtren {

struct DoorState;

// Writes text as it stands: "@X" codes and macros are acted on, a percent
// sign is a percent sign. Any length.
void say(DoorState& state, std::string_view text);
// printf-style formatting first (for the door's own format texts only; never
// pass sysop text as the format), then as say(). Never truncates.
void sayf(DoorState& state, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The two characters after "@X".
void send_colour_code(DoorState& state, char background, char foreground);
// One character to the line (line-end rule in remote mode) and the screen.
void put_caller_char(DoorState& state, uint8_t ch);
// Text to the line only, untranslated, while the carrier holds (local mode:
// to the local screen).
void send_to_modem(DoorState& state, std::string_view text);
// Text to the local screen, then to the line byte by byte with both call
// guards and input purged before each byte.
void send_raw(DoorState& state, std::string_view text);
// send_raw of "\r\n".
void new_line(DoorState& state);
// new_line as chat needs it: the guards run, but nothing the caller typed
// ahead is thrown away.
void chat_new_line(DoorState& state);

// The local screen only, as the sysop's eyes-only messages go.
void local_write(DoorState& state, std::string_view text);
// local_write, also kept in sysop_notices for main() to repeat on stderr.
void local_notice(DoorState& state, std::string_view text);

// The ANSI sequence of an "@X" code: foreground prefix of `foreground`
// followed by the background suffix of `background` (no blink).
std::string_view colour_prefix(char foreground);
std::string_view colour_suffix(char background);

}  // namespace valtren
