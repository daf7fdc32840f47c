// DOS path texts resolved on a real tree with mixed-case names, and the
// drive map's entries as VALTREN_DRIVES writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "temp_dir.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// Builds a small tree under a temporary root whose names differ only in case (pcb/Main and
// pcb/main, Doors/Val/valtext and VALTEXT), then maps drive C to that root and drive d to its
// D-drive directory. The tests feed DOS texts, Linux paths and drive lists to resolve_dos_path,
// resolve_in_dir and parse_drive_list. Each result is turned by rel into one string relative to
// the root, so a failed resolve shows up as its error text in the mismatch. Only
// ProcessWideMapIsUsedByDefault touches the process-wide map, and it restores the saved map before
// it ends.
class DosPathTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The two pcb entries below make two directories that differ only in case, each with its own
    // file, so a resolve has to choose a directory per component before it looks for the file.
    write_file(root / "pcb/PCBOARD.DAT", "dat");
    write_file(root / "pcb/Main/Users", "users");
    write_file(root / "pcb/main/USERS.INF", "inf");
    // Two files whose names differ only in case let the tests tell an exact match from a match
    // that ignores case.
    write_file(root / "Doors/Val/valtext", "text");
    write_file(root / "Doors/Val/VALTEXT", "TEXT");
    write_file(root / "Doors/Val/Welcome.Ans", "art");
    // Files is left empty on purpose, so any name written below it must keep the case it was
    // written in.
    fs::create_directories(root / "D-drive/Files");
    drives.set('C', root.path());
    // The map gets a lower-case letter here, and the "D:\\FILES" case checks that an upper-case
    // letter in a path still finds it.
    drives.set('d', root / "D-drive");
  }
  std::string rel(const FileResult<fs::path>& r) {
    // On an error this returns the error text in place of a path, so a failing case prints its
    // message instead of dereferencing an empty result.
    if (!r) return "error: " + r.error().text;
    // lexically_normal drops "." parts and doubled separators before the root is stripped, so the
    // root itself comes back as "."; for example "C:" gives ".".
    return r->lexically_normal().lexically_relative(root.path()).generic_string();
  }

  // The tree's owner, which also removes the tree when the fixture ends.
  TempDir root;
  // A map local to the fixture, passed explicitly to each call, so the process-wide map is left as
  // it was.
  DriveMap drives;
};

TEST_F(DosPathTest, ResolvesTheDosWay) {
  struct Case {
    std::string dos;
    std::string expected;  // relative to the tree's root
    const char* reason;
  };
  // Where no exact name exists and several names match, the expectations pick the one that sorts
  // first by byte: "Main" before "main" and "VALTEXT" before "valtext", because 'M' is 0x4D and
  // 'm' is 0x6D.
  const std::vector<Case> cases = {
      {"C:\\PCB\\PCBOARD.DAT", "pcb/PCBOARD.DAT", "drive, backslashes, directory in other case"},
      {"c:\\pcb\\pcboard.dat", "pcb/PCBOARD.DAT", "everything in lower case, drive too"},
      {"C:/PCB/PCBOARD.DAT", "pcb/PCBOARD.DAT", "forward slashes"},
      {"C:\\PCB\\\\PCBOARD.DAT", "pcb/PCBOARD.DAT", "doubled separator"},
      {"C:\\PCB\\.\\PCBOARD.DAT", "pcb/PCBOARD.DAT", "dot component"},
      {"C:\\PCB\\MAIN\\USERS", "pcb/Main/Users",
       "nested, both ambiguous: the first match in sorted order, Main before main"},
      {"C:\\PCB\\main\\USERS.INF", "pcb/main/USERS.INF", "exact directory name wins"},
      {"C:\\PCB\\Main\\USERS", "pcb/Main/Users", "exact directory, file by case"},
      {"C:\\DOORS\\VAL\\VALTEXT", "Doors/Val/VALTEXT", "exact file name wins over valtext"},
      {"C:\\DOORS\\VAL\\valtext", "Doors/Val/valtext", "and the other exact one"},
      {"C:\\DOORS\\VAL\\ValText", "Doors/Val/VALTEXT", "no exact: first match in sorted order"},
      {"C:\\DOORS\\VAL\\WELCOME.ANS", "Doors/Val/Welcome.Ans", "file in mixed case"},
      {"C:\\DOORS\\VAL\\VALTEXT.SPA", "Doors/Val/VALTEXT.SPA", "new file keeps its written name"},
      {"C:\\DOORS\\NEW\\Sub\\FILE.TXT", "Doors/NEW/Sub/FILE.TXT",
       "below a missing directory everything keeps its name"},
      {"C:\\PCB\\", "pcb", "directory with trailing backslash"},
      {"C:", ".", "bare drive is its root"},
      {"C:PCB\\PCBOARD.DAT", "pcb/PCBOARD.DAT", "drive without a root separator"},
      {"D:\\FILES", "D-drive/Files", "lower-case letter in the map"},
      {"d:\\files\\NEW.DAT", "D-drive/Files/NEW.DAT", "lower-case drive letter in the path"},
      {"C:\\PCB\\..\\DOORS\\VAL\\VALTEXT", "Doors/Val/VALTEXT", "parent component"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Printing the DOS text next to the reason names the failing input, because every case runs
    // through this one assertion.
    EXPECT_EQ(rel(resolve_dos_path(c.dos, drives)), c.expected) << c.dos;
  }
}

TEST_F(DosPathTest, LinuxPathsThatExistAreUsedAsGiven) {
  std::string given = (root / "pcb/PCBOARD.DAT").string();
  // An empty map is passed to show that a path with no drive letter needs no map entry.
  auto r = resolve_dos_path(given, DriveMap{});
  ASSERT_TRUE(r);
  // A path that exists as written comes back unchanged, not normalised.
  EXPECT_EQ(r->string(), given);

  // An absolute path missing only its case is matched from the root.
  std::string upper = root.path().string() + "/PCB/main/users.inf";
  EXPECT_EQ(rel(resolve_dos_path(upper, DriveMap{})), "pcb/main/USERS.INF");
  std::string back = root.path().string() + "\\PCB\\main\\Users.Inf";
  // Backslashes in a Linux absolute path are taken as separators too, and the case is matched from
  // the root down.
  EXPECT_EQ(rel(resolve_dos_path(back, DriveMap{})), "pcb/main/USERS.INF");
}

TEST_F(DosPathTest, ANameMissingAsWrittenIsMatchedByCaseInItsOwnDirectory) {
  const std::string top = root.path().string();
  struct Case {
    std::string path;
    std::string expected;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {top + "/DOORS/Val/valtext", "Doors/Val/valtext",
       "a directory found by case, then the exact name in it wins"},
      {top + "/DOORS/Val/ValText", "Doors/Val/VALTEXT", "no exact name: first match"},
      {top + "/Doors/Val/./welcome.ans", "Doors/Val/Welcome.Ans", "the last name missing as written"},
      {top + "/Doors//Val/welcome.ans", "Doors/Val/Welcome.Ans", "a doubled separator"},
      {top + "/Doors/Val/NEW.DAT", "Doors/Val/NEW.DAT", "a new file keeps its name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(rel(resolve_dos_path(c.path, DriveMap{})), c.expected) << c.path;
  }
  // The working directory is changed for the relative checks and set back below, so later tests
  // resolve relative paths from where they started.
  fs::path old = fs::current_path();
  fs::current_path(root / "Doors/Val");
  // A relative input stays relative: the "./" is dropped and only the case of the name is
  // corrected.
  EXPECT_EQ(resolve_dos_path("./welcome.ans", drives)->string(), "Welcome.Ans");
  EXPECT_EQ(resolve_dos_path("./ValText", drives)->string(), "VALTEXT");
  fs::current_path(old);
}

TEST_F(DosPathTest, UnmappedDriveIsAnError) {
  auto r = resolve_dos_path("E:\\PCB\\PCBOARD.DAT", drives);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, EINVAL);
  // The message has to name the drive, so a user can see which drive letter is missing from the
  // map.
  EXPECT_NE(r.error().text.find("drive E:"), std::string::npos) << r.error().text;
  // Empty input counts as an error, not as the working directory.
  EXPECT_FALSE(resolve_dos_path("", drives));
}

TEST_F(DosPathTest, RelativePathsAreResolvedInTheWorkingDirectory) {
  fs::path old = fs::current_path();
  fs::current_path(root / "Doors/Val");
  EXPECT_EQ(resolve_dos_path("welcome.ans", drives)->string(), "Welcome.Ans");
  // A name that does not exist keeps the case it was written in.
  EXPECT_EQ(resolve_dos_path("VALTREN.CFG", drives)->string(), "VALTREN.CFG");
  // ".." stays in the result as written, while VAL and WELCOME.ANS below it are matched by case.
  EXPECT_EQ(resolve_dos_path("..\\VAL\\WELCOME.ANS", drives)->string(), "../Val/Welcome.Ans");
  // An empty directory stands for the working directory.
  EXPECT_EQ(resolve_in_dir("", "WELCOME.ANS", drives)->string(), "Welcome.Ans");
  fs::current_path(old);
}

TEST_F(DosPathTest, NameInsideADirectory) {
  EXPECT_EQ(rel(resolve_in_dir("C:\\PCB\\", "pcboard.dat", drives)), "pcb/PCBOARD.DAT");
  EXPECT_EQ(rel(resolve_in_dir("C:\\PCB", "PCBOARD.DAT", drives)), "pcb/PCBOARD.DAT");
  EXPECT_EQ(rel(resolve_in_dir((root / "pcb").string(), "PCBOARD.DAT", drives)), "pcb/PCBOARD.DAT");
  // A Linux directory written in the wrong case with a trailing slash still resolves, and the new
  // file name PCBOARD.SYS keeps its case.
  EXPECT_EQ(rel(resolve_in_dir((root / "PCB/").string(), "PCBOARD.SYS", drives)), "pcb/PCBOARD.SYS");
  // An unmapped drive in the directory part makes the whole call fail.
  EXPECT_FALSE(resolve_in_dir("Q:\\", "X", drives));
}

TEST_F(DosPathTest, ProcessWideMapIsUsedByDefault) {
  // The map in use is saved, so the tests that follow keep their defaults whatever happens here.
  DriveMap saved = drive_map();
  set_drive_map(drives);
  EXPECT_EQ(rel(resolve_dos_path("C:\\PCB\\PCBOARD.DAT")), "pcb/PCBOARD.DAT");
  EXPECT_EQ(rel(resolve_in_dir("D:\\", "FILES")), "D-drive/Files");
  set_drive_map(DriveMap{});
  // Once the process-wide map is empty, C: is unmapped and the call without a map fails.
  EXPECT_FALSE(resolve_dos_path("C:\\PCB\\PCBOARD.DAT"));
  set_drive_map(saved);
}

TEST(DriveMapTest, ParsesTheVariable) {
  // Entries are LETTER=path and separated by ';'. The empty entry is skipped, and the second C
  // replaces the first, which leaves three entries: C, d and E.
  auto map = parse_drive_list("C=/srv/bbs/c;d=/mnt/d;;E=/x;C=/other");
  ASSERT_TRUE(map) << map.error().text;
  EXPECT_EQ(map->entries().size(), 3u);
  // find ignores case, so 'c' finds the C entry and 'D' finds the d entry.
  EXPECT_EQ(map->find('c')->string(), "/other");  // later entry wins
  EXPECT_EQ(map->find('D')->string(), "/mnt/d");
  EXPECT_FALSE(map->find('F'));
  EXPECT_TRUE(parse_drive_list("")->empty());

  // These are rejected in order as: no '=', an empty path, a digit, two letters, ':' in place of
  // '=', no letter, and a trailing entry with no '='.
  for (const char* bad : {"C", "C=", "1=/x", "CC=/x", "C:/x", "=/x", "C=/x;junk"}) {
    SCOPED_TRACE(bad);
    auto r = parse_drive_list(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, EINVAL);
  }
}

}  // namespace
}  // namespace valtren
