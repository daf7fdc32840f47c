// Reading the command line against a program's declared options, and the
// program's answers to --help, --version and a refused command line.
#include "platform/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace valtren {
namespace {

// The built-in --drive option. find_option offers it only when the spec sets drives, and
// take_option recognizes it by this address so that its value goes to the drive map instead of the
// options list.
constexpr OptionSpec drive_option{"--drive", "X=DIR"};

// Writes "PROGRAM: what" and a newline to standard error. The %.*s forms print string_views that
// need not end in a NUL.
void complain(const CommandLineSpec& spec, std::string_view what) {
  std::fprintf(stderr, "%.*s: %.*s\n", int(spec.program.size()), spec.program.data(),
               int(what.size()), what.data());
}

// Where the walk stands: the answer so far and the first fault.
struct Reading {
  // A reference, so the spec must outlive the Reading.
  const CommandLineSpec& spec;
  CommandLine line = {};
  bool refused = false;
  std::optional<CommandLineAsks> answer = {};  // --help or --version, the first given

  // Only the first fault is kept, and later calls change nothing. With OtherArguments::ignored
  // nothing is ever refused: unknown options, stray words, bad values and a bad VALTREN_DRIVES are
  // all passed over, and the line still asks to run.
  void refuse(std::string why, bool with_usage = false) {
    if (refused || spec.others == OtherArguments::ignored) return;
    refused = true;
    line.refusal = std::move(why);
    line.with_usage = with_usage;
  }
};

// The declared options are searched before the built-in --drive, so a declared "--drive" is the
// one found. A name in neither gives nullptr, which take_option refuses.
const OptionSpec* find_option(const CommandLineSpec& spec, std::string_view name) {
  for (const OptionSpec& option : spec.options)
    if (option.name == name) return &option;
  if (spec.drives && name == drive_option.name) return &drive_option;
  return nullptr;
}

// Each accepted --drive is set over the map already filled from VALTREN_DRIVES, so "--drive c=/a"
// replaces the environment's C, and a later --drive of the same letter wins again. A malformed
// value is refused in bad_value's words, e.g. `--drive takes X=DIR, not "c"`.
void take_drive(Reading& r, const GivenOption& given) {
  auto entry = parse_drive_entry(given.value);
  if (entry) {
    r.line.drives.set(entry->first, entry->second);
  } else {
    r.refuse(bad_value(given));
  }
}

// One argument that starts with '-'; `next` is the one after it, if any.
// Returns whether `next` was taken as the option's value.
bool take_option(Reading& r, const std::string& arg, const std::string* next) {
  // Only an argument starting with "--" can carry "=value". For "--socket=3" equals is 8 and name
  // is "--socket"; for "-x=1" the whole argument is the name.
  const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
  const std::string_view name = std::string_view(arg).substr(0, equals);
  // These are handled before lookup, so they work whatever the spec declares. Only the first one
  // sets the answer, so "--version --help" asks for the version. With "=" they are refused, yet an
  // answer already set still beats that refusal in parse_command_line.
  if (name == "--help" || name == "-h" || name == "--version") {
    if (equals != std::string::npos) {
      r.refuse(std::string(name) + " takes no value");
    } else if (!r.answer) {
      r.answer = name == "--version" ? CommandLineAsks::version : CommandLineAsks::help;
    }
    return false;
  }
  const OptionSpec* option = find_option(r.spec, name);
  if (!option) {
    r.refuse("unknown option " + arg, true);
    return false;
  }
  GivenOption given{option->name, {}, option->value};
  bool took_next = false;
  if (equals != std::string::npos) {
    given.value = arg.substr(equals + 1);
    if (!option->takes_value()) {
      r.refuse(std::string(name) + " takes no value");
      return false;
    }
  } else if (option->takes_value() && next) {
    // The next argument is taken whatever it looks like, so "--socket --help" gives --socket the
    // value "--help" and asks for no help.
    given.value = *next;
    took_next = true;
  }
  // An empty value is refused as missing, e.g. "--socket needs a descriptor number". This covers
  // "--socket=", an empty next argument, and the option given last with no next.
  if (option->takes_value() && given.value.empty()) {
    r.refuse(std::string(name) + " needs " + std::string(option->value));
  } else if (option == &drive_option) {
    take_drive(r, given);
  } else {
    r.line.options.push_back(std::move(given));
  }
  // true makes the caller skip the consumed argument, even when that value was refused as empty.
  return took_next;
}

// In ignored mode refuse() does nothing, so the word is simply dropped.
void take_word(Reading& r, const std::string& arg) {
  if (r.spec.others == OtherArguments::words) {
    r.line.words.push_back(arg);
  } else {
    r.refuse("unexpected argument " + arg, true);
  }
}

}  // namespace

CommandLine parse_command_line(const CommandLineSpec& spec, std::span<const std::string> args,
                               const char* drive_list) {
  Reading r{.spec = spec};
  // The environment's list is read before any argument so each --drive lies over it. A malformed
  // list becomes the first refusal, ahead of any fault in the arguments.
  if (spec.drives && drive_list) {
    auto from_environment = parse_drive_list(drive_list);
    if (from_environment) {
      r.line.drives = std::move(*from_environment);
    } else {
      r.refuse("VALTREN_DRIVES: " + from_environment.error().text);
    }
  }
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The empty argument, a lone "-" and everything after "--" are words. The "--" itself is
    // consumed and kept nowhere.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      take_word(r, arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (take_option(r, arg, i + 1 < args.size() ? &args[i + 1] : nullptr)) {
      ++i;
    }
  }
  // An answer beats a refusal: for "--bogus --help", asks is help while line.refusal still holds
  // the unknown-option text.
  if (r.answer) {
    r.line.asks = *r.answer;
  } else if (r.refused) {
    r.line.asks = CommandLineAsks::refusal;
  }
  return std::move(r.line);
}

CommandLine read_command_line(const CommandLineSpec& spec, int argc, char** argv) {
  std::vector<std::string> args;
  // argv[0] is skipped because parse_command_line takes the arguments without the program name.
  // getenv's nullptr for an unset variable means no drive list.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_command_line(spec, args, std::getenv("VALTREN_DRIVES"));
}

std::optional<int> answer_command_line(const CommandLineSpec& spec, const CommandLine& line) {
  std::string text;
  switch (line.asks) {
    case CommandLineAsks::run:
      return std::nullopt;
    case CommandLineAsks::refusal:
      refuse_command_line(spec, line.refusal);
      // The usage follows only the refusals made with with_usage, which are unknown options and
      // unexpected words.
      if (line.with_usage) std::fwrite(spec.usage.data(), 1, spec.usage.size(), stderr);
      return command_line_refused;
    case CommandLineAsks::help:
      text = spec.usage;
      break;
    case CommandLineAsks::version:
      // VALTREN_VERSION is joined by literal concatenation at compile time, so it must expand to a
      // string literal.
      text = std::string(spec.program) + " " VALTREN_VERSION "\n";
      break;
  }
  // Help that did not reach its reader (a full disk, a closed pipe) is no success.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    // errno is copied before the message string is built, since building it may change errno.
    const int error = errno;
    complain(spec, std::string("standard output: ") + std::strerror(error));
    return 1;
  }
  return 0;
}

// Returns command_line_refused (2) so a caller can exit with the result directly.
int refuse_command_line(const CommandLineSpec& spec, std::string_view why) {
  complain(spec, why);
  return command_line_refused;
}

std::string bad_value(const GivenOption& given) {
  return std::string(given.name) + " takes " + std::string(given.what) + ", not \"" +
         given.value + "\"";
}

}  // namespace valtren
