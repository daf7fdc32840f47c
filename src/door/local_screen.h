// What the door writes for the sysop's eyes only: the local screen, and the
// notices main() repeats on standard error once the terminal is gone.
#pragma once
#include <string_view>

namespace valtren {

struct CallDevices;

// The local screen only.
void local_write(CallDevices& io, std::string_view text);
// local_write, also kept in sysop_notices and the transaction log.
void local_notice(CallDevices& io, std::string_view text);

}  // namespace valtren
