// The door's call for one fuzz input: a cell screen, an empty keyboard, a
// test clock and no caller's line, so nothing leaves the process.
#pragma once
#include "door/door_call.h"
#include "platform/cell_screen.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace valtren::fuzz {

struct FuzzDoor {
  CellScreen screen;
  ScriptedKeyboard keys;
  TestClock clock;
  DoorCall call{screen, keys, clock};

  FuzzDoor() {
    call.figures.minutes_left = 60;
    call.figures.time_end = clock.now() + 3600;
  }
};

}  // namespace valtren::fuzz
