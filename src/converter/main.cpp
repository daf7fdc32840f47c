// valconv: run once in the directory of VALTREN.CFG to turn the older
// 15-level configuration into the current 255-level one.
#include <cstdio>

#include "converter/convert_config.h"
#include "platform/command_line.h"
#include "platform/files.h"

namespace {

constexpr const char* usage =
    "Usage: valconv\n"
    "Converts VALTREN.CFG in the working directory from the older 15-level\n"
    "layout (228 bytes) to the current 255-level layout (3409 bytes).\n"
    "Prints nothing and ends with status 0 on success; status 1 on failure.\n"
    "Other arguments are ignored.\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

// Any other argument is ignored, as the converter always has.
const valtren::CommandLineSpec command_line{.program = "valconv",
                                            .usage = usage,
                                            .others = valtren::OtherArguments::ignored};

}  // namespace

int main(int argc, char** argv) {
  const valtren::CommandLine line = valtren::read_command_line(command_line, argc, argv);
  if (auto done = valtren::answer_command_line(command_line, line)) return *done;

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
