// Whole reads, DOS text mode, in-place writes, the atomic replacement (also
// when the write fails half-way) and the file-sharing probe.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/files.h"
#include "temp_dir.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::TempDir;
using testing::write_file;
using Bytes = std::vector<uint8_t>;

// Copies a text into bytes, so it compares directly with file_bytes and with the read results.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Returns the entry names in sorted order, because directory_iteration order is unspecified; the
// tests use it to prove that no temporary file was left behind.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileAccess, ReadsWholeFilesAndReportsErrors) {
  TempDir dir;
  std::string big(200000, 'x');
  // The last byte differs from the rest, so a read that stops early or drops the tail fails the
  // back() check.
  big[199999] = 'y';
  write_file(dir / "BIG", big);
  auto r = read_file_bytes(dir / "BIG");
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->size(), big.size());
  EXPECT_EQ(r->back(), 'y');

  write_file(dir / "EMPTY", "");
  // An empty file reads as an empty vector, not as an error.
  EXPECT_TRUE(read_file_bytes(dir / "EMPTY")->empty());

  auto missing = read_file_bytes(dir / "NONE");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  // The error text carries the file's name followed by the system's errno text.
  EXPECT_NE(missing.error().text.find("NONE: No such file or directory"), std::string::npos);
  // Reading a directory fails with EISDIR rather than returning no bytes.
  EXPECT_EQ(read_file_bytes(dir.path()).error().code, EISDIR);
}

TEST(FileAccess, ReadsPartsAndSizes) {
  TempDir dir;
  write_file(dir / "F", "0123456789");
  EXPECT_EQ(*read_bytes_at(dir / "F", 3, 4), bytes_of("3456"));
  // Starting at offset 8 of a 10-byte file, only two of the four bytes asked for exist; they are
  // returned without an error.
  EXPECT_EQ(*read_bytes_at(dir / "F", 8, 4), bytes_of("89"));  // short at the end
  // An offset past the end gives no bytes and still counts as success.
  EXPECT_TRUE(read_bytes_at(dir / "F", 20, 4)->empty());     // past the end
  EXPECT_EQ(*file_length(dir / "F"), 10u);
  EXPECT_FALSE(file_length(dir / "NONE"));
  EXPECT_FALSE(read_bytes_at(dir / "NONE", 0, 1));
}

TEST(FileAccess, DosTextMode) {
  struct Case {
    std::string bytes, text;
    const char* reason;
  };
  // Only a CR directly before an LF is dropped, and the first Ctrl-Z (0x1A) ends the text wherever
  // it falls, even between CR and LF; so "line\r\x1A\n" keeps its CR and loses the LF.
  const std::vector<Case> cases = {
      {"one\r\ntwo\r\n", "one\ntwo\n", "CR LF becomes LF"},
      {"one\ntwo", "one\ntwo", "a lone LF stays"},
      {"a\rb\r", "a\rb\r", "a lone CR stays"},
      {"a\r\r\nb", "a\r\nb", "only the CR right before LF goes"},
      {"art\x1B[0m\x1ASAUCE00 rest", "art\x1B[0m", "Ctrl-Z ends the file"},
      {"line\r\x1A\n", "line\r", "Ctrl-Z between CR and LF"},
      {std::string("a\0b", 3), std::string("a\0b", 3), "NUL is kept"},
      {"\x1A", "", "only a Ctrl-Z"},
      {"", "", "empty file"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    write_file(dir / "T", c.bytes);
    auto r = read_dos_text(dir / "T");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.text);
    // The in-memory conversion must agree with the file read, byte for byte.
    EXPECT_EQ(dos_text(bytes_of(c.bytes)), c.text);
  }
  EXPECT_EQ(read_dos_text(dir / "NONE").error().code, ENOENT);
}

TEST(FileAccess, WritesInPlaceWithoutCreatingOrTruncating) {
  TempDir dir;
  write_file(dir / "USERS.SYS", "0123456789");
  ASSERT_TRUE(write_bytes_at(dir / "USERS.SYS", 2, bytes_of("ab")));
  EXPECT_EQ(file_bytes(dir / "USERS.SYS"), bytes_of("01ab456789"));
  // An empty write at offset 0 succeeds and changes nothing.
  ASSERT_TRUE(write_bytes_at(dir / "USERS.SYS", 0, bytes_of("")));
  EXPECT_EQ(file_bytes(dir / "USERS.SYS"), bytes_of("01ab456789"));
  // Eight plus three is eleven: bytes 8 and 9 are overwritten and one byte is appended, so the
  // file grows from 10 to 11 bytes.
  ASSERT_TRUE(write_bytes_at(dir / "USERS.SYS", 8, bytes_of("XYZ")));
  EXPECT_EQ(file_bytes(dir / "USERS.SYS"), bytes_of("01ab4567XYZ"));  // grows as on DOS

  auto missing = write_bytes_at(dir / "NEW", 0, bytes_of("x"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error->code, ENOENT);
  // Unlike replace_file, an in-place write never creates the file.
  EXPECT_FALSE(fs::exists(dir / "NEW"));
}

TEST(FileAccess, ReplaceWritesANewFileOrReplacesAnOldOne) {
  TempDir dir;
  ASSERT_TRUE(replace_file(dir / "VALTREN.CFG", bytes_of("first")));
  EXPECT_EQ(file_bytes(dir / "VALTREN.CFG"), bytes_of("first"));

  // A non-default mode is set, so the check below shows that the replacement keeps the old file's
  // permissions.
  fs::permissions(dir / "VALTREN.CFG", fs::perms(0640));
  ASSERT_TRUE(replace_file(dir / "VALTREN.CFG", bytes_of("second, longer")));
  EXPECT_EQ(file_bytes(dir / "VALTREN.CFG"), bytes_of("second, longer"));
  EXPECT_EQ(fs::status(dir / "VALTREN.CFG").permissions(), fs::perms(0640));
  ASSERT_TRUE(replace_file(dir / "VALTREN.CFG", bytes_of("3")));
  EXPECT_EQ(file_bytes(dir / "VALTREN.CFG"), bytes_of("3"));
  // Only the target is left after three replacements, with no temporary beside it.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"VALTREN.CFG"});
}

TEST(FileAccess, ReplaceFollowsASymbolicLink) {
  TempDir dir;
  write_file(dir / "real/VALTREN.CFG", "old");
  fs::create_symlink(dir / "real/VALTREN.CFG", dir / "VALTREN.CFG");
  ASSERT_TRUE(replace_file(dir / "VALTREN.CFG", bytes_of("new")));
  // The link itself survives; only the target's content changes.
  EXPECT_TRUE(fs::is_symlink(dir / "VALTREN.CFG"));
  EXPECT_EQ(file_bytes(dir / "real/VALTREN.CFG"), bytes_of("new"));
  // The temporary is made and renamed beside the target, and none is left there.
  EXPECT_EQ(names_in(dir / "real"), std::vector<std::string>{"VALTREN.CFG"});
}

TEST(FileAccess, FailedReplaceLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  // A directory in the file's place cannot be replaced.
  fs::create_directories(dir / "VALTREN.CFG/inside");
  auto on_dir = replace_file(dir / "VALTREN.CFG", bytes_of("x"));
  ASSERT_FALSE(on_dir);
  EXPECT_EQ(on_dir.error->code, EISDIR);
  // The directory and its contents are untouched after the failure.
  EXPECT_TRUE(fs::is_directory(dir / "VALTREN.CFG/inside"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"VALTREN.CFG"});

  // A missing directory: the temporary cannot even be made.
  auto no_dir = replace_file(dir / "nowhere/VALTREN.CFG", bytes_of("x"));
  ASSERT_FALSE(no_dir);
  // The missing directory's ENOENT is passed up unchanged.
  EXPECT_EQ(no_dir.error->code, ENOENT);
}

TEST(FileAccess, WriteFailingHalfWayLeavesTheOldFileWhole) {
  // A file-size limit makes the write itself fail after the temporary was
  // made (this works for root too); it runs in a child so the limit stays
  // there.
  TempDir dir;
  std::string old(100, 'o');
  write_file(dir / "VALTREN.CFG", old);
  // The limit is set in a child process, so the test process keeps its own file-size limit.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead of killing the
    // child. With a 1000-byte limit, the 3409-byte write fails after the temporary already exists.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &lim);
    FileStatus s = replace_file(dir / "VALTREN.CFG", Bytes(3409, 'n'));
    // Exit code 0 means success, 10 means EFBIG and 11 means any other error. _exit skips
    // destructors, so the child's TempDir does not delete the directory the parent still checks.
    _exit(s.ok() ? 0 : s.error->code == EFBIG ? 10 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10);
  // The old 100 bytes are intact, and names_in below shows the half-written temporary was removed.
  EXPECT_EQ(file_bytes(dir / "VALTREN.CFG"), bytes_of(old));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"VALTREN.CFG"});
}

TEST(FileAccess, ReplaceLeavesADeviceInTheFilesPlaceAlone) {
  // Renaming over the link's target would put a plain file where
  // /dev/full was; nothing is created either.
  TempDir dir;
  fs::create_symlink("/dev/full", dir / "VALTREN.CFG");
  auto s = replace_file(dir / "VALTREN.CFG", bytes_of("x"));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error->code, EINVAL);
  // The message names the link's target, not the link.
  EXPECT_EQ(s.error->text, "/dev/full: not a regular file, so it is not replaced");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"VALTREN.CFG"});
}

TEST(FileAccess, LeftoversOfKilledReplacementsAreRemovedAndNothingElse) {
  TempDir dir;
  write_file(dir / "VALTREN.CFG", "old");
  // As these examples show, a leftover is named a dot, the file's name, a dot, eight lowercase
  // letters or digits, and ".tmp".
  const std::vector<std::string> leftovers = {".VALTREN.CFG.k3x9q0ab.tmp", ".VALTREN.CFG.00000000.tmp"};
  const std::vector<std::string> kept = {
      ".VALTREN.CFG.K3X9Q0AB.tmp",   // not a name the save makes
      ".VALTREN.CFG.k3x9q0a.tmp",    // one character short
      ".OTHER.CFG.k3x9q0ab.tmp",     // another file's
      "VALTREN.CFG.k3x9q0ab.tmp",    // not hidden
      ".VALTREN.CFG.k3x9q0ab.tmp~",  // not ending in .tmp
  };
  for (const auto& name : leftovers) write_file(dir / name, "partial");
  for (const auto& name : kept) write_file(dir / name, "someone else's");
  // This name and the symlink's name both match the pattern, so they test that only regular files
  // are removed.
  fs::create_directory(dir / ".VALTREN.CFG.dddddddd.tmp");  // not a file
  fs::create_symlink(dir / "VALTREN.CFG", dir / ".VALTREN.CFG.ssssssss.tmp");
  // A save still running holds its file locked: it is not a leftover.
  write_file(dir / ".VALTREN.CFG.lockedxx.tmp", "being written");
  // A separate open file description holds the lock, so the removal's own attempt to lock the file
  // fails while this one is held.
  const int held = ::open((dir / ".VALTREN.CFG.lockedxx.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // Only the two unlocked leftovers go; the count returned is what was removed.
  EXPECT_EQ(remove_replace_leftovers(dir / "VALTREN.CFG"), leftovers.size());
  ::close(held);

  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"VALTREN.CFG", ".VALTREN.CFG.dddddddd.tmp",
                                   ".VALTREN.CFG.ssssssss.tmp", ".VALTREN.CFG.lockedxx.tmp"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path()), expected);
  EXPECT_EQ(file_bytes(dir / "VALTREN.CFG"), bytes_of("old"));
  // Once its save has ended, the locked one goes too.
  EXPECT_EQ(remove_replace_leftovers(dir / "VALTREN.CFG"), 1u);
}

TEST(FileAccess, LeftoversAreLookedForBesideTheLinksTarget) {
  TempDir dir;
  write_file(dir / "real" / "VALTREN.CFG", "old");
  write_file(dir / "real" / ".VALTREN.CFG.abcdefgh.tmp", "partial");
  fs::create_symlink(dir / "real" / "VALTREN.CFG", dir / "VALTREN.CFG");
  // The leftover beside the target is found through the link and removed.
  EXPECT_EQ(remove_replace_leftovers(dir / "VALTREN.CFG"), 1u);
  EXPECT_EQ(names_in(dir / "real"), std::vector<std::string>{"VALTREN.CFG"});
  // A missing directory gives a count of 0, not an error.
  EXPECT_EQ(remove_replace_leftovers(dir / "nowhere" / "VALTREN.CFG"), 0u);
}

TEST(FileAccess, SharingProbeLeavesTestFileInPlace) {
  TempDir dir;
  EXPECT_TRUE(probe_shared_open(dir.path()));
  // The probe file is left in place after the check.
  EXPECT_TRUE(fs::exists(dir / "TEST.$$$"));
  EXPECT_TRUE(probe_shared_open(dir.path()));  // again over the old one
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"TEST.$$$"});

  // An existing probe file in another case is reused, not doubled.
  TempDir other;
  write_file(other / "test.$$$", "left over");
  EXPECT_TRUE(probe_shared_open(other.path()));
  // The existing lower-case name is kept, with no TEST.$$$ created beside it.
  EXPECT_EQ(names_in(other.path()), std::vector<std::string>{"test.$$$"});

  EXPECT_FALSE(probe_shared_open(dir / "missing"));

  fs::path old = fs::current_path();
  fs::current_path(other.path());
  // An empty directory means the working directory.
  EXPECT_TRUE(probe_shared_open(""));
  fs::current_path(old);
}

}  // namespace
}  // namespace valtren
