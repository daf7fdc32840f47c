// The one screen-save slot of the door: the whole local screen kept while
// the sysop's shell runs, with the window corners and the escape state.
#pragma once
#include <memory>

#include "platform/cell_screen.h"

namespace valtren {

// Where the slot's buffer comes from. The heap's, unless a test hands the
// slot one that runs short.
class ScreenSaveMemory {
public:
  virtual ~ScreenSaveMemory() = default;
  // A buffer for one saved screen, or null when there is no memory for it.
  virtual std::unique_ptr<ScreenRect> take_buffer() = 0;
};

// Buffers from the heap; null only when the allocation fails.
ScreenSaveMemory& heap_screen_memory();

class ScreenSaveSlot {
public:
  ScreenSaveSlot() : ScreenSaveSlot(heap_screen_memory()) {}
  explicit ScreenSaveSlot(ScreenSaveMemory& memory) : memory_(&memory) {}

  // Keeps the escape state and resets it; then keeps the window, makes the
  // window the whole screen and keeps every cell, the cursor and its shape.
  // False (screen untouched but the escape state reset) when no buffer can
  // be had.
  bool save_local_screen(CellScreen& screen);
  // Puts the kept escape state back; then, if a screen is kept, puts back
  // its cells, cursor, shape and window and empties the slot.
  void restore_local_screen(CellScreen& screen);

  bool holds_screen() const { return saved_ != nullptr; }

private:
  ScreenSaveMemory* memory_;
  std::unique_ptr<ScreenRect> saved_;
  Window window_;
  AnsiState ansi_;
};

}  // namespace valtren
