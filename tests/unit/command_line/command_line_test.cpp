// The shared command-line reader: options with and without a value, words,
// --help and --version over everything, refusals, and the drive map from
// VALTREN_DRIVES with the --drive options laid over it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace valtren {
namespace {

using Args = std::vector<std::string>;

// --stdio and --telnet take no value, while --socket's second field is the description used in a
// refusal, as in "--socket needs a descriptor number".
constexpr OptionSpec options[] = {{"--stdio"}, {"--socket", "a descriptor number"}, {"--telnet"}};

// Words are kept and --drive is accepted, so the drive map is read as well; a later test copies
// this spec with drives turned off.
constexpr CommandLineSpec with_words{.program = "prog",
                                     .usage = "Usage: prog\n",
                                     .options = options,
                                     .others = OtherArguments::words,
                                     .drives = true};

// What a reading came to, in one comparable line: the answer, the refusal,
// the options as name=value and the words.
std::string summary(const CommandLine& line) {
  std::string text;
  // A refusal returns at once with its message, plus " +usage" when the reading asks for the usage
  // text. Any other answer goes on to list options and words: {"--socket=4"} gives "run
  // --socket=4", and an option with an empty value shows only its name, as "--telnet".
  switch (line.asks) {
    case CommandLineAsks::run: text = "run"; break;
    case CommandLineAsks::help: text = "help"; break;
    case CommandLineAsks::version: text = "version"; break;
    case CommandLineAsks::refusal:
      return "refused: " + line.refusal + (line.with_usage ? " +usage" : "");
  }
  for (const GivenOption& given : line.options)
    text += " " + std::string(given.name) + (given.value.empty() ? "" : "=" + given.value);
  // Brackets keep a word that looks like an option, such as "[--stdio]", apart from a real option
  // in the summary.
  for (const std::string& word : line.words) text += " [" + word + "]";
  return text;
}

// why labels the case in the trace, args are the arguments after the program name, and reading is
// the summary the parse must give.
struct Case {
  const char* why;
  Args args;
  const char* reading;
};

TEST(CommandLine, ReadsOptionsAndWordsAndRefusesTheRest) {
  // These cases pin down the parser's rules. --help and --version are looked for over the whole
  // line and beat any refusal, with the first of them winning. A value-taking option takes the
  // next argument whatever it is. Only the first fault is reported.
  const Case cases[] = {
      {"nothing", {}, "run"},
      {"words and options in any order",
       {"C:\\PCB", "--socket", "3", "YES", "--telnet"},
       "run --socket=3 --telnet [C:\\PCB] [YES]"},
      {"a value after '='", {"--socket=4"}, "run --socket=4"},
      {"a value is the next argument whatever it is", {"--socket", "--telnet"},
       "run --socket=--telnet"},
      {"an option given twice stays twice, in order", {"--socket", "3", "--socket", "4"},
       "run --socket=3 --socket=4"},
      {"a lone dash is a word", {"-"}, "run [-]"},
      {"after -- everything is a word", {"--", "--stdio", "-x"}, "run [--stdio] [-x]"},
      {"missing value", {"YES", "--socket"}, "refused: --socket needs a descriptor number"},
      {"empty value", {"--socket", ""}, "refused: --socket needs a descriptor number"},
      {"empty value after '='", {"--socket="}, "refused: --socket needs a descriptor number"},
      {"a value where none is taken", {"--stdio=yes"}, "refused: --stdio takes no value"},
      {"unknown long option", {"--bogus"}, "refused: unknown option --bogus +usage"},
      {"unknown option with a value", {"--bogus=1"}, "refused: unknown option --bogus=1 +usage"},
      {"single-dash option", {"-x"}, "refused: unknown option -x +usage"},
      {"the first fault is the one told", {"--bogus", "--socket"},
       "refused: unknown option --bogus +usage"},
      {"--help", {"--help"}, "help"},
      {"-h", {"-h"}, "help"},
      {"--version", {"--version"}, "version"},
      {"--help after a fault still answers", {"--bogus", "--socket=", "--help"}, "help"},
      {"the first of --help and --version wins", {"--version", "--help"}, "version"},
      {"--help as a value is no help", {"--socket", "--help"}, "run --socket=--help"},
      {"--help as a word after --", {"--", "--help"}, "run [--help]"},
      {"--help takes no value", {"--help=x"}, "refused: --help takes no value"},
      {"bad --drive entry", {"--drive", "C"}, "refused: --drive takes X=DIR, not \"C\""},
      {"bad --drive= entry", {"--drive==/x"}, "refused: --drive takes X=DIR, not \"=/x\""},
      {"--drive without its value", {"--drive"}, "refused: --drive needs X=DIR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The third argument is the drive variable's text; nullptr means there is none, so only
    // --drive options could feed the map.
    EXPECT_EQ(summary(parse_command_line(with_words, c.args, nullptr)), c.reading);
  }
}

TEST(CommandLine, WhatIsNotAnOptionIsRefusedOrIgnoredAsDeclared) {
  // The two specs differ only in how non-option arguments are treated, and neither declares
  // drives, so --drive is an unknown option to one and is skipped by the other.
  CommandLineSpec refusing{.program = "prog", .usage = "u", .others = OtherArguments::refused};
  CommandLineSpec ignoring{.program = "prog", .usage = "u", .others = OtherArguments::ignored};
  const Case refused[] = {
      {"a word", {"foo"}, "refused: unexpected argument foo +usage"},
      {"a word after --", {"--", "-x"}, "refused: unexpected argument -x +usage"},
      {"--drive where it is not declared", {"--drive", "C=/x"},
       "refused: unknown option --drive +usage"},
      {"help still answers", {"foo", "--help"}, "help"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(summary(parse_command_line(refusing, c.args, nullptr)), c.reading);
  }
  // With ignored arguments even malformed options and a --drive without X=DIR give a plain run.
  // The variable's bad text "not a drive list" is never refused, yet --help and --version still
  // answer.
  const Case ignored[] = {
      {"words, options, values and --drive", {"OLD.CFG", "-x", "--bogus=1", "--drive", "C", "--"},
       "run"},
      {"--help among them", {"OLD.CFG", "--help=x", "--help"}, "help"},
      {"--version among them", {"-x", "--version"}, "version"},
  };
  for (const Case& c : ignored) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(summary(parse_command_line(ignoring, c.args, "not a drive list")), c.reading);
  }
}

TEST(CommandLine, DriveOptionsAreTakenOutAndWinOverTheVariable) {
  const Args args = {"C:\\PCB\\", "--drive", "c=/cmd/c", "YES", "--drive=E=/cmd/e", "--stdio"};
  // The variable gives C and D, and the command line gives c (lowercase, found as 'C') and E. The
  // command line's C wins over /env/c, and D comes only from the variable, which makes three
  // entries.
  const CommandLine line = parse_command_line(with_words, args, "C=/env/c;D=/env/d");
  ASSERT_EQ(line.asks, CommandLineAsks::run) << line.refusal;
  // --drive options are taken out of line.options, so the summary shows only --stdio and the two
  // words.
  EXPECT_EQ(summary(line), "run --stdio [C:\\PCB\\] [YES]");
  EXPECT_EQ(line.drives.entries().size(), 3u);
  EXPECT_EQ(line.drives.find('C')->string(), "/cmd/c");
  EXPECT_EQ(line.drives.find('D')->string(), "/env/d");
  EXPECT_EQ(line.drives.find('E')->string(), "/cmd/e");

  EXPECT_TRUE(parse_command_line(with_words, Args{}, nullptr).drives.empty());

  // The variable is still checked when --drive options are given, and its bad text refuses the
  // whole reading under the name VALTREN_DRIVES.
  const CommandLine bad = parse_command_line(with_words, Args{"--drive", "C=/x"}, "nonsense");
  EXPECT_EQ(summary(bad),
            "refused: VALTREN_DRIVES: bad drive mapping \"nonsense\" (expected X=DIR)");

  // A program without --drive never reads the variable.
  CommandLineSpec no_drives = with_words;
  no_drives.drives = false;
  const CommandLine plain = parse_command_line(no_drives, Args{}, "nonsense");
  EXPECT_EQ(summary(plain), "run");
  EXPECT_TRUE(plain.drives.empty());
}

TEST(CommandLine, TheProcessReadingTakesTheArgumentsAfterTheNameAndTheVariable) {
  // read_command_line takes the drive text from the process environment. The variable is set just
  // before the call and removed just after it, so other tests see none.
  setenv("VALTREN_DRIVES", "C=/env/c;D=/env/d", 1);
  char name[] = "prog", drive[] = "--drive", entry[] = "D=/cmd/d", word[] = "YES";
  // argc is 4, so the trailing nullptr is not counted, and argv[0] "prog" is skipped as the
  // program name.
  char* argv[] = {name, drive, entry, word, nullptr};
  const CommandLine line = read_command_line(with_words, 4, argv);
  unsetenv("VALTREN_DRIVES");
  EXPECT_EQ(summary(line), "run [YES]");
  EXPECT_EQ(line.drives.find('C')->string(), "/env/c");
  EXPECT_EQ(line.drives.find('D')->string(), "/cmd/d");
}

TEST(CommandLine, ABadValueIsToldWithTheDeclaredDescription) {
  // The third field is the declared description, and bad_value builds its message from it together
  // with the quoted value.
  const GivenOption given{"--stall-minutes", "0", "a number of minutes from 1 to 1440"};
  EXPECT_EQ(bad_value(given),
            "--stall-minutes takes a number of minutes from 1 to 1440, not \"0\"");
}

}  // namespace
}  // namespace valtren
