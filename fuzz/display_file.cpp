// A display file (WELCOME and its colour version WELCOMEG) shown in pieces
// of at most 254 characters with codes and macros acted on. The door only
// shows display files by name, so this target works in /dev/shm. Input:
// byte 0 holds flags (bit 0: colour on, bit 1: shared opens, bit 2: only
// the plain file exists), the rest is the file.
#include <cstdint>

#include "door/caller_output.h"
#include "door/display_files.h"
#include "door/door_call.h"
#include "fuzz_check.h"
#include "fuzz_door.h"
#include "scratch_dir.h"

using namespace valtren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::span<const uint8_t> file(data + 1, size - 1);
  const fuzz::ScratchDir& dir = fuzz::scratch_dir();
  dir.write("WELCOME", file);
  if (flags & 4)
    dir.remove("WELCOMEG");
  else
    dir.write("WELCOMEG", file);

  fuzz::FuzzDoor door;
  DoorCall& call = door.call;
  call.texts.work_dir = dir.path();
  call.io.ansi_mode = flags & 1;
  call.texts.shared_open_ok = flags & 2;
  call.host.call.first_name = "FUZZ";
  show_display_file(call.io, call.figures, call.texts, "WELCOME");
  FUZZ_CHECK(door.screen.cursor_row() < CellScreen::rows);
  FUZZ_CHECK(door.screen.cursor_col() < CellScreen::cols);
  return 0;
}
