// PCBOARD.DAT as the manager reads it: DOS text, then lines 28, 29 and 180,
// and the index file path made from line 28.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "manager/name_search.h"
#include "manager/pcboard_dat.h"
#include "platform/files.h"

using namespace valtren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = dos_text({data, size});
  FUZZ_CHECK(text.size() <= size);
  FUZZ_CHECK(text.find('\x1a') == std::string::npos);  // Ctrl-Z ends the text

  PcboardDatLines lines = parse_pcboard_dat(text);
  for (const std::string* line : {&lines.index_dir, &lines.user_file, &lines.users_inf})
    FUZZ_CHECK(line->find('\n') == std::string::npos);

  std::string path = index_file_path(lines.index_dir, lines.users_inf);
  FUZZ_CHECK(path.size() == lines.index_dir.size() + 8);
  char letter = path.back();
  FUZZ_CHECK(letter >= 'A' && letter <= 'Z');
  return 0;
}
