// The local screen's writer (CellScreen and its ANSI.SYS parser) on any
// bytes, in any window, split anywhere, with the escape state kept and put
// back around other writes as the status lines and the screen-save slot do.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"
#include "platform/cell_screen.h"

using namespace valtren;

namespace {

void check_cursor(const CellScreen& screen) {
  FUZZ_CHECK(screen.cursor_row() >= 0 && screen.cursor_row() < CellScreen::rows);
  FUZZ_CHECK(screen.cursor_col() >= 0 && screen.cursor_col() < CellScreen::cols);
}

Window any_window(FuzzedDataProvider& in) {
  Window w;
  w.top = in.ConsumeIntegralInRange(-2, 27);
  w.left = in.ConsumeIntegralInRange(-2, 82);
  w.bottom = in.ConsumeIntegralInRange(-2, 27);
  w.right = in.ConsumeIntegralInRange(-2, 82);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  CellScreen screen;
  screen.set_window(any_window(in));
  screen.set_attribute(in.ConsumeIntegral<uint8_t>());
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0:
        screen.write_at(in.ConsumeIntegralInRange(-1, 26), in.ConsumeIntegralInRange(-1, 81),
                        in.ConsumeRandomLengthString(80));
        break;
      case 1: {  // another writer in between, as the status lines are drawn
        AnsiState kept = screen.ansi_state();
        screen.reset_ansi_state();
        screen.write(in.ConsumeRandomLengthString(40));
        screen.set_ansi_state(kept);
        break;
      }
      case 2: {
        ScreenRect rect = screen.save_rect(in.ConsumeIntegralInRange(-1, 26),
                                           in.ConsumeIntegralInRange(-1, 81),
                                           in.ConsumeIntegralInRange(-1, 26),
                                           in.ConsumeIntegralInRange(-1, 81));
        FUZZ_CHECK(rect.cells.size() == static_cast<size_t>(rect.rows * rect.cols));
        screen.write(in.ConsumeRandomLengthString(40));
        screen.restore_rect(rect);
        break;
      }
      case 3: {
        screen.set_window(any_window(in));
        const Window& w = screen.window();
        FUZZ_CHECK(0 <= w.top && w.top <= w.bottom && w.bottom < CellScreen::rows);
        FUZZ_CHECK(0 <= w.left && w.left <= w.right && w.right < CellScreen::cols);
        break;
      }
      default: screen.write(in.ConsumeRandomLengthString(200)); break;
    }
    check_cursor(screen);
  }
  return 0;
}
