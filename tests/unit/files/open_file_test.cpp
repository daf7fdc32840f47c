// Positioned reads and writes on one open file: a read or write counts only
// when the whole span was done, a short read keeps what it got, a failed
// open keeps its errno, and a moved file stays open exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/open_file.h"
#include "temp_dir.h"

namespace valtren {
namespace {

using testing::file_bytes;
using testing::TempDir;
using testing::write_file;
using Bytes = std::vector<uint8_t>;

TEST(OpenFile, ReadsTheWholeSpanOrSaysItCouldNot) {
  TempDir dir;
  write_file(dir / "F", std::string("0123456789"));
  OpenFile file(dir / "F", O_RDONLY);
  ASSERT_TRUE(file.ok());
  // length reports the size in bytes of the opened file.
  EXPECT_EQ(file.length(), 10);

  std::array<uint8_t, 4> four{};
  EXPECT_TRUE(file.read_at(3, four));
  EXPECT_EQ(std::string(four.begin(), four.end()), "3456");

  // Past the end: false, yet the bytes that were there arrive and the rest
  // keep their value.
  four.fill('.');
  // read_at succeeds only if the whole span was read. Here offset 8 holds just two bytes, so it
  // fails, but those two still land in the buffer and the other two keep their '.'.
  EXPECT_FALSE(file.read_at(8, four));
  EXPECT_EQ(std::string(four.begin(), four.end()), "89..");

  // Starts at a value no read would give, to show that read_upto overwrites it.
  std::size_t got = 99;
  EXPECT_TRUE(file.read_upto(8, four, got));
  EXPECT_EQ(got, 2u);
  // read_upto reports a short read or a read at the end as success, with the count in got.
  EXPECT_TRUE(file.read_upto(20, four, got));
  EXPECT_EQ(got, 0u);
}

TEST(OpenFile, WritesInPlaceAndExtendsPastTheEnd) {
  TempDir dir;
  write_file(dir / "F", std::string("abcdef"));
  {
    OpenFile file(dir / "F", O_RDWR);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file.write_at(2, Bytes{'X', 'Y'}));
    // Writing three bytes at offset 5 of a 6-byte file overwrites 'f' and extends the file to
    // eight bytes.
    EXPECT_TRUE(file.write_at(5, Bytes{'1', '2', '3'}));
    // close reports the result of closing; the block then ends so the file is checked only after
    // it is closed.
    EXPECT_EQ(file.close(), 0);
  }
  EXPECT_EQ(file_bytes(dir / "F"), (Bytes{'a', 'b', 'X', 'Y', 'e', '1', '2', '3'}));

  OpenFile read_only(dir / "F", O_RDONLY);
  ASSERT_TRUE(read_only.ok());
  EXPECT_FALSE(read_only.write_at(0, Bytes{'Z'}));
  // The failed write leaves the system's errno behind for the caller.
  EXPECT_EQ(errno, EBADF);
}

TEST(OpenFile, AFailedOpenKeepsItsErrnoAndDoesNothing) {
  TempDir dir;
  OpenFile missing(dir / "NONE", O_RDWR);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error_code(), ENOENT);
  // A failed open reports -1 for its length, and every read or write on it fails.
  EXPECT_EQ(missing.length(), -1);
  std::array<uint8_t, 1> one{};
  EXPECT_FALSE(missing.read_at(0, one));
  EXPECT_FALSE(missing.write_at(0, one));

  OpenFile created(dir / "NEW", O_WRONLY | O_CREAT | O_EXCL);
  EXPECT_TRUE(created.ok());
  OpenFile again(dir / "NEW", O_WRONLY | O_CREAT | O_EXCL);
  // The second O_EXCL open keeps the EEXIST it got.
  EXPECT_EQ(again.error_code(), EEXIST);

  write_file(dir / "DOS.TXT", std::string("x"));
  // The name in the wrong case opens DOS.TXT, because the DOS path is resolved before the open.
  EXPECT_TRUE(open_dos_file((dir / "dos.txt").string(), O_RDONLY).ok());
  EXPECT_FALSE(open_dos_file("Q:\\UNMAPPED.TXT", O_RDONLY).ok());
}

std::string contents_of(OpenFile& file) {
  Bytes bytes;
  // regular_length serves only as the size hint; read_all reads until the file ends.
  EXPECT_TRUE(file.read_all(bytes, file.regular_length()));
  return std::string(bytes.begin(), bytes.end());
}

TEST(OpenFile, ADosPathOpensTheExactNameElseAMatchIgnoringCase) {
  TempDir dir;
  write_file(dir / "USERS.SYS", std::string("upper"));
  write_file(dir / "users.sys", std::string("lower"));
  write_file(dir / "pcboard.sys", std::string("only lower"));
  // The link points at a name that does not exist, so opening through it must fail rather than
  // create its target.
  symlink("PCBOARD.DAT", (dir / "DANGLING").c_str());
  struct Case {
    std::string name;
    int flags;
    std::string opened;    // the file found, relative to dir; empty: none
    std::string contents;  // or the errno text when none opened
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"USERS.SYS", O_RDONLY, "USERS.SYS", "upper", "the exact name wins"},
      {"users.sys", O_RDONLY, "users.sys", "lower", "so does the other exact name"},
      {"PCBOARD.SYS", O_RDWR, "pcboard.sys", "only lower", "no exact name: found ignoring case"},
      {"PCBOARD.SYS", O_RDWR | O_CREAT, "pcboard.sys", "only lower",
       "a create finds it too, and makes no second file beside it"},
      {"NONE.SYS", O_RDONLY, "", "No such file or directory", "missing"},
      {"DANGLING", O_RDONLY, "", "No such file or directory", "a link to nothing fails as before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // The result carries the opened file and the path that was resolved, each of which can fail on
    // its own.
    auto [file, path] = open_dos_path((dir / c.name).string(), c.flags);
    ASSERT_TRUE(path) << path.error().text;
    if (c.opened.empty()) {
      EXPECT_FALSE(file.ok());
      EXPECT_EQ(std::strerror(file.error_code()), c.contents);
      // When the open fails, the path reported is still the name as it was written.
      EXPECT_EQ(*path, dir / c.name);
      continue;
    }
    ASSERT_TRUE(file.ok()) << std::strerror(file.error_code());
    EXPECT_EQ(*path, dir / c.opened);
    EXPECT_EQ(contents_of(file), c.contents);
  }
  // symlink_status counts even a dangling link, so this proves the O_CREAT case made no
  // PCBOARD.SYS of any kind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "PCBOARD.SYS")));

  auto unmapped = open_dos_path("Q:\\UNMAPPED.TXT", O_RDONLY);
  EXPECT_FALSE(unmapped.file.ok());
  ASSERT_FALSE(unmapped.path);
  EXPECT_EQ(unmapped.path.error().code, EINVAL);
  // When the path cannot be resolved, the file carries the same EINVAL as the path result.
  EXPECT_EQ(unmapped.file.error_code(), EINVAL);
}

TEST(OpenFile, AWholeReadEndsAtTheFilesEndWhateverLengthItWasToldFirst) {
  TempDir dir;
  std::string big(150000, 'x');
  big.back() = 'y';
  write_file(dir / "BIG", big);
  write_file(dir / "SMALL", std::string("0123456789"));
  write_file(dir / "EMPTY", std::string());
  struct Case {
    const char* name;
    int64_t told;  // the length as if fstat had said it before the file changed
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"SMALL", 10, "the length as it is"},
      {"SMALL", 4, "a file that grew since its length was asked"},
      {"SMALL", 25, "a file that shrank since"},
      {"SMALL", -1, "no length known"},
      {"SMALL", 0, "told empty, as kernel files are"},
      {"BIG", 150000, "longer than one read's chunk"},
      {"BIG", 70000, "grown past a chunk"},
      {"BIG", 200000, "shrunk"},
      {"EMPTY", 0, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    OpenFile file(dir / c.name, O_RDONLY);
    ASSERT_TRUE(file.ok());
    // Bytes are already in the buffer, so the comparison shows that read_all replaces them rather
    // than appending.
    Bytes bytes{'s', 't', 'a', 'l', 'e'};
    // told is only a starting size; whether it is too small, too large, 0 or -1, the bytes read
    // must match the file as it is on disk.
    ASSERT_TRUE(file.read_all(bytes, c.told));
    EXPECT_EQ(bytes, file_bytes(dir / c.name));
  }
  OpenFile small(dir / "SMALL", O_RDONLY);
  EXPECT_EQ(small.regular_length(), 10);
  OpenFile directory(dir.path(), O_RDONLY);
  // A directory is not a regular file, so it has no regular length.
  EXPECT_EQ(directory.regular_length(), -1);
  Bytes none;
  EXPECT_FALSE(directory.read_all(none, -1));
  // read_all on a directory fails and leaves EISDIR in errno.
  EXPECT_EQ(errno, EISDIR);
}

TEST(OpenFile, AMovedFileIsOpenOnceAndClosedOnce) {
  TempDir dir;
  write_file(dir / "F", std::string("abc"));
  OpenFile first(dir / "F", O_RDONLY);
  ASSERT_TRUE(first.ok());
  int fd = first.fd();

  OpenFile second(std::move(first));
  // The moved-from object no longer owns a descriptor.
  EXPECT_FALSE(first.ok());
  EXPECT_EQ(second.fd(), fd);

  OpenFile third;
  // Move assignment into an empty object hands over the same descriptor again.
  third = std::move(second);
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(third.fd(), fd);
  std::array<uint8_t, 3> all{};
  EXPECT_TRUE(third.read_at(0, all));

  EXPECT_EQ(third.close(), 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed, and only once
}

}  // namespace
}  // namespace valtren
