// `cmake --install` of this build into a DESTDIR, and the installed programs
// used as a sysop uses them: a sample board from the installed
// valtren-sample, then a call to the installed door over --stdio.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "door_caller.h"
#include "run_program.h"
#include "temp_dir.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

const fs::path source_dir = VALTREN_SOURCE_DIR;
const char* const programs[] = {"valtren", "valmgr", "valconv", "valtren-sample"};
const char* const man_pages[] = {"valtren", "valmgr", "valconv"};
const char* const sample_texts[] = {"VALTEXT", "WELCOME", "WELCOMEG", "LOCKOUT", "LOCKOUTG",
                                    "LVLMIS",  "LVLMISG", "EVENT",    "EVENTG"};

// This build installed under `prefix` into a fresh DESTDIR, as a package
// build or a sysop's `DESTDIR=... cmake --install` does.
struct InstallTree {
  TempDir destdir;
  std::string prefix;
  ProgramResult result;

  explicit InstallTree(std::string prefix_in) : prefix(std::move(prefix_in)) {
    ProgramRun run;
    run.program = VALTREN_CMAKE_COMMAND;
    run.args = {"--install", VALTREN_BIN_DIR, "--prefix", prefix};
    run.env = {{"DESTDIR", destdir.path().string()}};
    result = run_program(run);
  }
  // A path under the installed prefix.
  fs::path operator/(const fs::path& rest) const {
    return destdir.path() / fs::path(prefix).relative_path() / rest;
  }
};

ProgramResult run_installed(const fs::path& program, std::vector<std::string> args) {
  ProgramRun run;
  run.program = program.string();
  run.args = std::move(args);
  return run_program(run);
}

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Install, PutsEachFileInItsPlaceUnderAnyPrefix) {
  for (const char* prefix : {"/usr", "/opt/valtren"}) {
    SCOPED_TRACE(prefix);
    InstallTree tree(prefix);
    ASSERT_EQ(tree.result.status, 0) << tree.result.output << tree.result.errors;

    std::set<std::string> expected = {"share/doc/valtren/README.md"};
    for (const char* p : programs) expected.insert(std::string("bin/") + p);
    for (const char* m : man_pages) expected.insert(std::string("share/man/man1/") + m + ".1.gz");
    for (const char* t : sample_texts) expected.insert(std::string("share/valtren/") + t);
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(tree.destdir.path())) {
      if (entry.is_directory()) continue;
      found.insert(fs::relative(entry.path(), tree / "").string());
    }
    EXPECT_EQ(found, expected);

    for (const char* p : programs) {
      SCOPED_TRACE(p);
      EXPECT_NE(fs::status(tree / "bin" / p).permissions() & fs::perms::others_exec,
                fs::perms::none)
          << "every user may run it";
      const ProgramResult version = run_installed(tree / "bin" / p, {"--version"});
      EXPECT_EQ(version.status, 0) << version.errors;
      EXPECT_EQ(version.output, std::string(p) + " " VALTREN_VERSION "\n");
    }
    for (const char* t : sample_texts) {
      SCOPED_TRACE(t);
      EXPECT_EQ(file_bytes(tree / "share/valtren" / t), file_bytes(source_dir / "data/sample" / t));
    }
    for (const char* m : man_pages) {
      SCOPED_TRACE(m);
      const fs::path installed = tree / "share/man/man1" / (std::string(m) + ".1.gz");
      const ProgramResult page = run_installed("/bin/gzip", {"-dc", installed.string()});
      EXPECT_EQ(page.status, 0) << page.errors;
      EXPECT_EQ(page.output, text_of(file_bytes(source_dir / "man" / (std::string(m) + ".1"))));
    }
  }
}

// The installed door on a board laid out by the installed valtren-sample,
// its host directory given the DOS way through the drive map: the welcome,
// a pause, the menu and Q.
TEST(Install, TheInstalledDoorTakesACallOnTheInstalledSampleBoard) {
  InstallTree tree("/usr");
  ASSERT_EQ(tree.result.status, 0) << tree.result.output << tree.result.errors;
  TempDir board;
  const ProgramResult laid_out =
      run_installed(tree / "bin/valtren-sample", {board.path().string(), "--remote"});
  ASSERT_EQ(laid_out.status, 0) << laid_out.errors;
  EXPECT_NE(laid_out.output.find("VALTREN_DRIVES=C=" + board.path().string()), std::string::npos)
      << laid_out.output;
  for (const char* t : sample_texts)
    EXPECT_EQ(file_bytes(board / "door" / t), file_bytes(tree / "share/valtren" / t)) << t;

  DoorRun run;
  run.program = (tree / "bin/valtren").string();
  run.cwd = board / "door";
  run.args = {"C:\\HOST\\", "YES"};
  run.stdio = true;
  run.env = {{"VALTREN_DRIVES", "C=" + board.path().string()}};
  DoorCaller caller(run);
  ASSERT_TRUE(caller.expect("Dana"));
  ASSERT_TRUE(caller.answer("Press Enter to go on...\x1b[0;37;40m ", "\r"));
  ASSERT_TRUE(caller.answer("your choice?\x1b[1;37;40m ", "Q\r"));
  ASSERT_TRUE(caller.expect("Returning To BBS!!"));
  EXPECT_EQ(caller.wait_exit(), 0) << caller.errors();
}

// An installed valtren-sample takes its texts from the installed share
// directory, never from the source tree it was built in: without them it
// says where it looked.
TEST(Install, TheInstalledSampleTakesItsTextsFromItsShareDirectory) {
  InstallTree tree("/usr");
  ASSERT_EQ(tree.result.status, 0) << tree.result.output << tree.result.errors;
  fs::remove_all(tree / "share/valtren");
  TempDir board;
  const ProgramResult laid_out = run_installed(tree / "bin/valtren-sample", {board.path().string()});
  EXPECT_EQ(laid_out.status, 1);
  EXPECT_NE(laid_out.errors.find("cannot copy VALTEXT from " + (tree / "share/valtren").string()),
            std::string::npos)
      << laid_out.errors;
}

}  // namespace
}  // namespace valtren::testing
