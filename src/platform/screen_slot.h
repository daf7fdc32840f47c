// The one screen-save slot of the door: the whole local screen kept while
// the sysop's shell runs, with the window corners and the escape state.
#pragma once
#include <memory>

#include "platform/cell_screen.h"

namespace valtren {

class ScreenSaveSlot {
public:
  // Keeps the escape state and resets it; then keeps the window, makes the
  // window the whole screen and keeps every cell, the cursor and its shape.
  // False (screen untouched but the escape state reset) when no buffer can
  // be had.
  bool save_local_screen(CellScreen& screen);
  // Puts the kept escape state back; then, if a screen is kept, puts back
  // its cells, cursor, shape and window and empties the slot.
  void restore_local_screen(CellScreen& screen);

  bool holds_screen() const { return saved_ != nullptr; }
  // Makes the next saves fail as if memory were short (for tests of the
  // caller's fallback).
  void set_memory_short(bool short_of_memory) { memory_short_ = short_of_memory; }

private:
  std::unique_ptr<ScreenRect> saved_;
  Window window_;
  AnsiState ansi_;
  bool memory_short_ = false;
};

}  // namespace valtren
