// Reading an answer that must not be seen: the password of on-line
// registration. Keys are taken exactly as for any other answer, but each
// kept character shows as an asterisk on both screens.
#pragma once

namespace valtren {

struct DoorState;

// As read_line(state, max_chars), echoing '*' for each kept character.
void read_secret_line(DoorState& state, int max_chars);

}  // namespace valtren
