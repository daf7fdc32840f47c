// One call of the door as the objects that own it: the call's devices, the
// host file images, the bank's figures, the sysop's texts and the console
// state, with the macros and the sysop's keys wired into the devices so the
// writer and the waits reach them.
#pragma once

#include "door/call_devices.h"
#include "door/call_figures.h"
#include "door/console_state.h"
#include "door/door_texts.h"
#include "door/host_images.h"
#include "door/macros.h"
#include "door/shell_child.h"
#include "door/sysop_keys.h"
#include "door/transaction_log.h"
#include "platform/screen_slot.h"

namespace valtren {

// What a call reaches outside the process through, as main() or a test
// chooses it. Each left null is the system's own: a serial port chosen by
// the port digit, the terminal handed to the shell's child, the heap.
struct CallServices {
  Terminal* terminal = nullptr;  // the sysop's terminal; null without a console
  LinkOpener* link_opener = nullptr;
  ChildRunner* child_runner = nullptr;
  ScreenSaveMemory* screen_memory = nullptr;
  AppendLog* log = nullptr;  // the transaction log; null keeps none
};

class DoorCall {
public:
  DoorCall(CellScreen& screen, LocalKeyboard& keyboard, Clock& clock, CallServices services = {})
      : own_services_(services.terminal, screen),
        io(screen, keyboard, clock, services.terminal,
           services.link_opener ? *services.link_opener : own_services_.link_opener),
        console(services.child_runner ? *services.child_runner : own_services_.child_runner,
                services.screen_memory ? *services.screen_memory : heap_screen_memory()),
        log_(services.log, io, host, figures) {
    io.macros = &macros_;
    io.function_keys = &sysop;
    io.log = &log_;
  }
  DoorCall(const DoorCall&) = delete;
  DoorCall& operator=(const DoorCall&) = delete;

private:
  // The system's own services, for those the call was not given.
  struct SystemServices {
    SystemServices(Terminal* terminal, const CellScreen& screen) : child_runner(terminal, screen) {}
    SystemLinkOpener link_opener{LinkOptions{}};
    TerminalChildRunner child_runner;
  };
  SystemServices own_services_;

public:
  CallDevices io;
  HostImages host;
  CallFigures figures;
  DoorTexts texts;
  ConsoleState console;
  // The console's keys, acting on the parts above.
  SysopConsole sysop{io, host, figures, console};

private:
  CallMacros macros_{host, figures};
  TransactionLog log_;
};

}  // namespace valtren
