// VALTEXT as the door loads it (DOS text, 79-character reads) and every
// line shown with say, so the "@X" colour codes and @-macros in it act on
// the caller's figures. The last bytes of the input set the mode and the
// figures; the rest is the file.
#include <fuzzer/FuzzedDataProvider.h>

#include "door/caller_output.h"
#include "door/door_call.h"
#include "door/prompt_text.h"
#include "fuzz_check.h"
#include "fuzz_door.h"
#include "platform/files.h"
#include "records/pcboard_sys.h"
#include "records/users_sys.h"

using namespace valtren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::FuzzDoor door;
  DoorCall& call = door.call;
  call.io.ansi_mode = in.ConsumeBool();
  call.io.local_mode = in.ConsumeBool();
  call.figures.last_minutes = in.ConsumeIntegral<int16_t>();
  call.figures.last_bytes = in.ConsumeIntegral<int32_t>();
  call.figures.bank.bytes_balance = in.ConsumeIntegral<int32_t>();
  call.figures.bank.bytes_used_today = in.ConsumeIntegral<int32_t>();
  store(call.host.pcboard_sys, pcboard_sys::daily_allowance, in.ConsumeIntegral<int16_t>());
  store(call.host.users_record, users_sys_record::bytes_downloaded_today, in.ConsumeIntegral<int32_t>());
  call.host.call.first_name = in.ConsumeRandomLengthString(15);
  std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();

  load_prompt_lines(call.texts, dos_text(file));
  for (int k = 1; k <= prompt_line_count; ++k) {
    const std::string& line = prompt_line(call.texts, PromptLine(k));
    // An entry holds at most 78 characters of one line, never a line end
    // and nothing after a zero byte.
    FUZZ_CHECK(line.size() <= 78);
    FUZZ_CHECK(line.find_first_of(std::string("\n\0", 2)) == std::string::npos);
    say(call.io, line);
    FUZZ_CHECK(door.screen.cursor_row() < CellScreen::rows);
    FUZZ_CHECK(door.screen.cursor_col() < CellScreen::cols);
  }
  return 0;
}
