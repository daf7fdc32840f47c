// The command-line reader on any arguments and any VALTREN_DRIVES: input up
// to the first NUL is the variable (unset without a NUL), the rest the
// arguments, separated by NULs. Read as each program declares its line.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/command_line.h"

using namespace valtren;

namespace {

constexpr OptionSpec options[] = {{"--stdio"}, {"--socket", "a descriptor number"}, {"--telnet"}};

void check_reading(const CommandLineSpec& spec, const CommandLine& line) {
  for (const auto& [letter, dir] : line.drives.entries()) {
    FUZZ_CHECK(letter >= 'A' && letter <= 'Z');
    FUZZ_CHECK(!dir.empty());
  }
  if (!spec.drives) FUZZ_CHECK(line.drives.empty());
  switch (line.asks) {
    case CommandLineAsks::refusal:
      FUZZ_CHECK(!line.refusal.empty());
      FUZZ_CHECK(spec.others != OtherArguments::ignored);
      return;
    case CommandLineAsks::run:
      break;
    case CommandLineAsks::help:
    case CommandLineAsks::version:
      return;
  }
  // Only declared options come back, each with a value exactly when it takes one.
  for (const GivenOption& given : line.options) {
    bool declared = false;
    for (const OptionSpec& option : spec.options)
      if (option.name == given.name) declared = option.takes_value() == !given.value.empty();
    FUZZ_CHECK(declared);
  }
  if (spec.others != OtherArguments::words) FUZZ_CHECK(line.words.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t nul = text.find('\0');
  std::string env(text.substr(0, nul));
  std::vector<std::string> args;
  if (nul != std::string_view::npos) {
    std::string_view rest = text.substr(nul + 1);
    for (;;) {
      std::size_t end = rest.find('\0');
      args.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  const char* drive_list = nul == std::string_view::npos ? nullptr : env.c_str();

  const CommandLineSpec door{.program = "valtren",
                             .usage = "u",
                             .options = options,
                             .others = OtherArguments::words,
                             .drives = true};
  const CommandLineSpec manager{.program = "valmgr",
                                .usage = "u",
                                .others = OtherArguments::refused,
                                .drives = true};
  const CommandLineSpec converter{.program = "valconv",
                                  .usage = "u",
                                  .others = OtherArguments::ignored};
  for (const CommandLineSpec* spec : {&door, &manager, &converter})
    check_reading(*spec, parse_command_line(*spec, args, drive_list));
  return 0;
}
