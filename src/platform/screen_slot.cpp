// The door's screen-save slot around the sysop's shell.
#include "platform/screen_slot.h"

#include <new>

namespace valtren {

namespace {

class HeapScreenMemory final : public ScreenSaveMemory {
public:
  std::unique_ptr<ScreenRect> take_buffer() override {
    // Nothrow new makes a failed allocation come back as null instead of throwing, and
    // save_local_screen turns that null into false.
    return std::unique_ptr<ScreenRect>(new (std::nothrow) ScreenRect);
  }
};

}  // namespace

ScreenSaveMemory& heap_screen_memory() {
  // A function-local static, so every default-built slot shares this one object, made on the first
  // call.
  static HeapScreenMemory heap;
  return heap;
}

bool ScreenSaveSlot::save_local_screen(CellScreen& screen) {
  ansi_ = screen.ansi_state();
  screen.reset_ansi_state();
  // The escape state is kept and reset before the buffer is asked for, so even a false return
  // leaves the screen with its escape state reset.
  std::unique_ptr<ScreenRect> buffer = memory_->take_buffer();
  if (!buffer) return false;
  window_ = screen.window();
  screen.set_window(Window{0, 0, CellScreen::rows - 1, CellScreen::cols - 1});
  *buffer = screen.save_rect(0, 0, CellScreen::rows, CellScreen::cols);
  saved_ = std::move(buffer);
  return true;
}

void ScreenSaveSlot::restore_local_screen(CellScreen& screen) {
  screen.set_ansi_state(ansi_);
  // The escape state comes back even when nothing was saved; the window is put back only after the
  // cells.
  if (!saved_) return;
  screen.restore_rect(*saved_);
  saved_.reset();
  screen.set_window(window_);
}

}  // namespace valtren
