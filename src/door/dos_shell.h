// The sysop's shell: the local screen is kept, the terminal handed to the
// sysop's command interpreter, and both taken back when it exits. The caller
// stays connected and the call's time keeps running.
#pragma once
#include <string>

namespace valtren {

struct CallDevices;
struct CallFigures;
struct ConsoleState;

// F5 of both tables.
void sysop_dos_shell(CallDevices& io, CallFigures& figures, ConsoleState& console);

// The interpreter to run: COMSPEC when set and not empty, else SHELL when set
// and not empty, else /bin/sh. Used whole, whatever its length.
std::string interpreter_path();

}  // namespace valtren
