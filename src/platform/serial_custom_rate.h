// Setting a serial line to any rate, not only the fixed termios speeds,
// through the kernel's termios2 interface. Its header cannot live beside
// <termios.h>, so this is all it offers: plain calls on a descriptor.
#pragma once

namespace valtren {

// Sets the line's input and output rate to exactly `rate` bits per second,
// leaving every other setting as it is. 0 when the driver took the request,
// else the errno it answered (EINVAL for a rate of 0 or less, which would
// hang the line up instead). A driver may still settle on a nearby rate its
// clock can make: ask custom_rate_held what it holds.
int set_custom_rate(int fd, long rate);

// The output rate the driver holds now, in bits per second; -1 when it
// cannot be asked.
long custom_rate_held(int fd);

}  // namespace valtren
