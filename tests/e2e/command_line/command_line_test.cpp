// The three real programs' command lines, read alike: --help and --version,
// unknown options and missing or bad values refused with status 2 before
// anything is touched, the door's rules for its link options, and valconv,
// which answers --help and --version and passes every other argument over.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "records/config_record.h"
#include "run_program.h"
#include "temp_dir.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

// The three names also appear in the output checked below: after "Usage: ", before the version,
// and as the "name: " prefix of every refusal. path_of and both tests key on these strings.
const std::string valtren = "valtren", valmgr = "valmgr", valconv = "valconv";

// Turns a name into its built binary under VALTREN_BIN_DIR. Any name other than valtren or valmgr
// falls through to valconv.
std::string path_of(const std::string& program) {
  if (program == valtren) return VALTREN_BIN_DIR "/src/door/valtren";
  if (program == valmgr) return VALTREN_BIN_DIR "/src/manager/valmgr";
  return VALTREN_BIN_DIR "/src/converter/valconv";
}

// A VALTREN.CFG of the older 228-byte layout: row 0 is level 10.
std::vector<uint8_t> old_config() {
  // Every byte starts at zero and only row 0's level is set, so the file is exactly
  // OldConfigRecord::size long. The valconv test below reads this 10 back as byte 0 of the
  // converted file.
  std::vector<uint8_t> bytes(OldConfigRecord::size, 0);
  store(bytes, old_config_fields.security_levels[0], 10);
  return bytes;
}

// A set, so untouched() compares the directory's names whatever order the iterator yields them in.
// Only the top level's names are gathered.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// `program` run in a directory that holds only an older VALTREN.CFG, with
// VALTREN_DRIVES set to `drives` (unset when empty).
struct ProgramInDir {
  TempDir dir;
  ProgramResult result;

  ProgramInDir(const std::string& program, const std::vector<std::string>& args,
      const std::string& drives = "") {
    // Each run starts with the older config, so untouched() can tell whether the program rewrote
    // it or made anything beside it.
    testing::write_file(dir / "VALTREN.CFG", old_config());
    ProgramRun run;
    run.program = path_of(program);
    run.args = args;
    run.cwd = dir.path();
    // An empty `drives` removes VALTREN_DRIVES from the child's environment rather than setting it
    // empty, so a value in the test's own environment cannot reach the program.
    if (drives.empty()) {
      run.unset_env = {"VALTREN_DRIVES"};
    } else {
      run.env = {{"VALTREN_DRIVES", drives}};
    }
    run.timeout_ms = 20000;
    result = testing::run_program(run);
  }
  // Nothing made, nothing changed: the program stopped at its command line.
  bool untouched() const {
    // True only when the directory holds exactly VALTREN.CFG and its bytes still equal
    // old_config(). Any new file, a removed file or a converted config makes it false.
    return names_in(dir.path()) == std::set<std::string>{"VALTREN.CFG"} &&
           file_bytes(dir / "VALTREN.CFG") == old_config();
  }
};

// The usage is taken from a real --help run with VALTREN_DRIVES unset. The tests therefore compare
// against what each program itself prints.
std::string usage_of(const std::string& program) {
  return ProgramInDir(program, {"--help"}).result.output;
}

// Quotes each argument for the trace, so empty arguments stay visible. For example, {"--device",
// ""} shows as " '--device' ''".
std::string shown(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += " '" + a + "'";
  return text;
}

TEST(ProgramCommandLines, HelpAndVersionAreAnsweredAlikeAndTouchNothing) {
  for (const std::string& program : {valtren, valmgr, valconv}) {
    const std::string usage = usage_of(program);
    // rfind with position 0 matches only at the start, so the usage must begin with "Usage: " and
    // the program's name.
    EXPECT_EQ(usage.rfind("Usage: " + program, 0), 0u) << usage;
    EXPECT_NE(usage.find("  -h, --help "), std::string::npos) << usage;
    EXPECT_NE(usage.find("  --version "), std::string::npos) << usage;
    // The last three lines put an unknown option, a stray word or a bad --drive value before the
    // request. Together with the unparsable VALTREN_DRIVES below, status 0 shows the request is
    // answered over every other fault on the line.
    const std::vector<std::vector<std::string>> asks = {
        {"--help"}, {"-h"}, {"--version"},
        // Anywhere on the line, and over a fault before it.
        {"--bogus", "--help"}, {"stray", "--version"}, {"--drive", "C", "-h"}};
    for (const auto& args : asks) {
      SCOPED_TRACE(program + shown(args));
      // "not a drive list" has no X=DIR form, so each answer must come before the environment is
      // checked.
      ProgramInDir run(program, args, "not a drive list");
      EXPECT_EQ(run.result.status, 0);
      // Each --version case ends with --version, so the last argument picks the expected output.
      // For example, {"stray", "--version"} expects the name, a space, VALTREN_VERSION and a
      // newline; every other case expects the full usage.
      EXPECT_EQ(run.result.output,
                args.back() == "--version" ? program + " " VALTREN_VERSION "\n" : usage);
      EXPECT_EQ(run.result.errors, "");
      EXPECT_TRUE(run.untouched());
    }
  }
}

// One expected refusal: the program, its argument list, the reason after "program: ", and the
// environment it runs in.
struct Refusal {
  std::string program;
  std::vector<std::string> args;
  std::string told;         // the first line on standard error
  bool with_usage = false;  // the usage follows it
  std::string drives = "";  // VALTREN_DRIVES
};

TEST(ProgramCommandLines, RefusalsSayWhyOnStandardErrorWithStatus2AndTouchNothing) {
  // The same entry text is expected from valtren and valmgr when VALTREN_DRIVES holds "nonsense".
  const std::string bad_entry = "bad drive mapping \"nonsense\" (expected X=DIR)";
  const std::vector<Refusal> refusals = {
      // Unknown options and arguments: the usage follows.
      {valtren, {"HOST", "YES", "--bogus"}, "unknown option --bogus", true},
      {valtren, {"-x", "HOST", "YES"}, "unknown option -x", true},
      {valtren, {"HOST", "YES", "--check"}, "--check needs a host directory"},
      {valmgr, {"--bogus"}, "unknown option --bogus", true},
      {valmgr, {"-x"}, "unknown option -x", true},
      {valmgr, {"door"}, "unexpected argument door", true},
      // Missing, empty and unwanted values.
      {valtren, {"HOST", "YES", "--socket"}, "--socket needs a descriptor number"},
      {valtren, {"HOST", "YES", "--listen"}, "--listen needs HOST:PORT"},
      {valtren, {"HOST", "YES", "--device", ""}, "--device needs a path"},
      {valtren, {"HOST", "YES", "--console="}, "--console needs tty or none"},
      {valtren, {"HOST", "YES", "--stall-minutes"},
       "--stall-minutes needs a number of minutes from 1 to 1440"},
      {valtren, {"HOST", "YES", "--drive"}, "--drive needs X=DIR"},
      {valmgr, {"--drive"}, "--drive needs X=DIR"},
      {valtren, {"HOST", "YES", "--stdio=1"}, "--stdio takes no value"},
      {valmgr, {"--help=1"}, "--help takes no value"},
      // Bad values.
      {valtren, {"HOST", "YES", "--socket", "three"},
       "--socket takes a descriptor number, not \"three\""},
      {valtren, {"HOST", "YES", "--socket", "-1"},
       "--socket takes a descriptor number, not \"-1\""},
      {valtren, {"HOST", "YES", "--console", "vga"}, "--console takes tty or none, not \"vga\""},
      {valtren, {"HOST", "YES", "--stall-minutes", "0"},
       "--stall-minutes takes a number of minutes from 1 to 1440, not \"0\""},
      {valtren, {"HOST", "YES", "--stall-minutes=1441"},
       "--stall-minutes takes a number of minutes from 1 to 1440, not \"1441\""},
      {valtren, {"HOST", "YES", "--drive", "C"}, "--drive takes X=DIR, not \"C\""},
      {valmgr, {"--drive=1=/x"}, "--drive takes X=DIR, not \"1=/x\""},
      {valtren, {"HOST", "YES"}, "VALTREN_DRIVES: " + bad_entry, false, "nonsense"},
      {valmgr, {}, "VALTREN_DRIVES: " + bad_entry, false, "nonsense"},
      // The door's link options: one way to the caller.
      {valtren, {"HOST", "YES", "--stdio", "--socket", "3"},
       "give only one of --stdio, --socket, --listen, --device"},
      {valtren, {"HOST", "YES", "--listen", "127.0.0.1:2323", "--device", "/dev/ttyS0"},
       "give only one of --stdio, --socket, --listen, --device"},
      {valtren, {"HOST", "YES", "--device", "/dev/ttyS0", "--device", "/dev/ttyS1"},
       "give only one of --stdio, --socket, --listen, --device"},
      {valtren, {"HOST", "YES", "--telnet"}, "--telnet goes with --socket, --stdio or --listen"},
      {valtren, {"HOST", "YES", "--telnet", "--device", "/dev/ttyS0"},
       "--telnet goes with --socket, --stdio or --listen"},
      {valtren, {"HOST", "YES", "--stdio", "--charset", "latin1"},
       "--charset takes cp437 or utf8, not \"latin1\""},
      {valtren, {"HOST", "YES", "--stdio", "--charset"}, "--charset needs cp437 or utf8"},
      {valtren, {"HOST", "YES", "--console", "tty", "--stdio"},
       "--console tty cannot share standard input with --stdio"},
  };
  // Each case gets its own fresh directory holding the older config, so untouched() catches a
  // program that acts before it refuses.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.program + shown(r.args));
    ProgramInDir run(r.program, r.args, r.drives);
    // Status 2 with nothing on standard output sets a refusal apart from a --help or --version
    // answer, which exits with 0.
    EXPECT_EQ(run.result.status, 2);
    EXPECT_EQ(run.result.output, "");
    // Standard error must be exactly "program: reason\n", followed by the --help usage only where
    // with_usage is set. For example, {valmgr, {"door"}} expects "valmgr: unexpected argument
    // door\n" and then valmgr's usage.
    EXPECT_EQ(run.result.errors,
              r.program + ": " + r.told + "\n" + (r.with_usage ? usage_of(r.program) : ""));
    EXPECT_TRUE(run.untouched());
  }
}

TEST(ProgramCommandLines, ValconvPassesEveryOtherArgumentOverAndConverts) {
  // Each line would be refused by valtren or valmgr, yet valconv converts. "--" does not make a
  // later --help count, and "--help=1" and "--version=1" are not taken as requests.
  const std::vector<std::vector<std::string>> lines = {
      {"OLD.CFG"},
      {"-x", "--bogus=1", "--drive", "C", "--socket"},
      {"--", "--help"},
      {"--help=1", "--version=1"},
  };
  for (const auto& args : lines) {
    SCOPED_TRACE(shown(args));
    // VALTREN_DRIVES holds the same "nonsense" the other two programs refuse, so the conversion
    // must not stop on it either.
    ProgramInDir run(valconv, args, "nonsense");
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    EXPECT_EQ(run.result.output, "");
    EXPECT_EQ(run.result.errors, "");
    const std::vector<uint8_t> converted = file_bytes(run.dir / "VALTREN.CFG");
    // 3409 is the current layout's size. Byte 0 still holding old_config()'s 10 shows row 0's
    // level was carried over.
    ASSERT_EQ(converted.size(), 3409u);
    EXPECT_EQ(converted[0], 10);
  }
}

}  // namespace
}  // namespace valtren
