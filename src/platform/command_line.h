// The command line of the three programs, read alike: declared options with
// or without a value, --help and --version, and the drive map's --drive.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace valtren {

// One option a program takes: its name ("--socket") and, when it takes a
// value, what the value is, as a refusal names it ("a descriptor number").
struct OptionSpec {
  std::string_view name;
  std::string_view value = {};

  bool takes_value() const { return !value.empty(); }
};

// What a program does with the arguments that are not its options.
enum class OtherArguments {
  words,    // words (not starting with '-') are its arguments; options it does not know are refused
  refused,  // every argument that is not its option is refused
  ignored,  // every argument that is not its option, --help or --version is passed over
};

struct CommandLineSpec {
  std::string_view program;  // starts every message: "valtren: ..."
  std::string_view usage;    // --help's text; also shown after an unknown option
  std::span<const OptionSpec> options = {};
  OtherArguments others = OtherArguments::refused;
  // --drive X=DIR (repeatable) laid over VALTREN_DRIVES makes the drive map.
  bool drives = false;
};

struct GivenOption {
  std::string_view name;   // as declared
  std::string value;       // empty for an option without a value
  std::string_view what;   // the declared description of the value
};

enum class CommandLineAsks { run, help, version, refusal };

struct CommandLine {
  CommandLineAsks asks = CommandLineAsks::run;
  std::string refusal;       // why the command line is refused
  bool with_usage = false;   // the refusal is followed by the usage
  std::vector<GivenOption> options;  // in the order given; --drive is not among them
  std::vector<std::string> words;    // the arguments that are not options
  DriveMap drives;                   // when declared: VALTREN_DRIVES, then each --drive
};

// The exit status of a refused command line.
constexpr int command_line_refused = 2;

// Reads `args` (without the program name) against the program's declared
// options. `drive_list` is the value of VALTREN_DRIVES (nullptr when unset),
// read only when the program takes --drive. --help (-h) and --version
// anywhere outside an option's value win over everything else; otherwise
// the first fault found is the refusal.
// An option's value is the next argument whatever it is, or follows '=' in
// the same one; "--" makes every later argument a word.
CommandLine parse_command_line(const CommandLineSpec& spec, std::span<const std::string> args,
                               const char* drive_list);

// parse_command_line() of the process's own arguments and environment.
CommandLine read_command_line(const CommandLineSpec& spec, int argc, char** argv);

// Where the command line ends the program: the usage on standard output
// for --help, the version, or the refusal on standard error; the exit status
// then, nothing when the program goes on.
std::optional<int> answer_command_line(const CommandLineSpec& spec, const CommandLine& line);

// A refusal the program finds itself (a value, two options that do not go
// together): "PROGRAM: why" on standard error; the exit status.
int refuse_command_line(const CommandLineSpec& spec, std::string_view why);

// The words of a refused value: `--socket takes a descriptor number, not "x"`.
std::string bad_value(const GivenOption& given);

}  // namespace valtren
