// valconv's work on any VALTREN.CFG: only a file of the older size is
// replaced, always by a whole current record; any other is left untouched.
// The converter reads and replaces a file, so this target works in /dev/shm.
#include <vector>

#include "converter/convert_config.h"
#include "fuzz_check.h"
#include "records/config_record.h"
#include "scratch_dir.h"

using namespace valtren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ScratchDir& dir = fuzz::scratch_dir();
  dir.write("VALTREN.CFG", {data, size});
  ConvertOutcome outcome = convert_config(dir.file("VALTREN.CFG"));
  std::vector<uint8_t> after = dir.read("VALTREN.CFG");
  if (outcome.status == 0) {
    FUZZ_CHECK(size <= OldConfigRecord::size);
    FUZZ_CHECK(outcome.message.empty());
    FUZZ_CHECK(after.size() == ConfigRecord::size);
  } else {
    FUZZ_CHECK(!outcome.message.empty());
    FUZZ_CHECK(after == std::vector<uint8_t>(data, data + size));
  }
  return 0;
}
