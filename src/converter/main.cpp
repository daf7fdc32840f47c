// valconv: run once in the directory of VALTREN.CFG to turn the older
// 15-level configuration into the current 255-level one.
#include <cstdio>
#include <string_view>

#include "converter/convert_config.h"
#include "platform/files.h"

namespace {

constexpr const char* usage =
    "Usage: valconv\n"
    "Converts VALTREN.CFG in the working directory from the older 15-level\n"
    "layout (228 bytes) to the current 255-level layout (3409 bytes).\n"
    "Prints nothing and ends with status 0 on success; status 1 on failure.\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
  // Any other argument is ignored, as the converter always has.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::puts("valconv " VALTREN_VERSION);
      return 0;
    }
  }
  auto path = valtren::resolve_dos_path("VALTREN.CFG");
  valtren::ConvertOutcome outcome =
      path ? valtren::convert_config(*path)
           : valtren::ConvertOutcome{valtren::not_found_message, 1, ""};
  std::fputs(outcome.message.c_str(), stdout);
  if (std::fflush(stdout) != 0) return 1;
  // The message has no line end of its own; the reason starts on a line of
  // its own where both reach the same terminal.
  if (!outcome.reason.empty())
    std::fprintf(stderr, "%svalconv: %s\n", outcome.message.empty() ? "" : "\n",
                 outcome.reason.c_str());
  return outcome.status;
}
