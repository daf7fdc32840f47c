// The drive map from VALTREN_DRIVES and the --drive options on any text:
// input up to the first NUL is the variable, the rest the command line
// (arguments separated by NULs).
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/files.h"

using namespace valtren;

namespace {

void check_map(const DriveMap& map) {
  for (const auto& [letter, dir] : map.entries()) {
    FUZZ_CHECK(letter >= 'A' && letter <= 'Z');
    FUZZ_CHECK(!dir.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t nul = text.find('\0');
  std::string env(text.substr(0, nul));
  std::vector<std::string> args{"valtren"};
  if (nul != std::string_view::npos) {
    std::string_view rest = text.substr(nul + 1);
    for (;;) {
      std::size_t end = rest.find('\0');
      args.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }

  if (auto list = parse_drive_list(env)) check_map(*list);

  const std::vector<std::string> before = args;
  auto map = take_drive_options(args, nul == std::string_view::npos ? nullptr : env.c_str());
  if (!map) {
    FUZZ_CHECK(args == before);  // a refused command line is left as it was
    return 0;
  }
  check_map(*map);
  // Every drive option is taken out; the program name and the rest stay.
  FUZZ_CHECK(!args.empty() && args[0] == "valtren");
  for (std::size_t i = 1; i < args.size(); ++i)
    FUZZ_CHECK(args[i] != "--drive" && !args[i].starts_with("--drive="));
  return 0;
}
