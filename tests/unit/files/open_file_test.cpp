// Positioned reads and writes on one open file: a read or write counts only
// when the whole span was done, a short read keeps what it got, a failed
// open keeps its errno, and a moved file stays open exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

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
  EXPECT_EQ(file.length(), 10);

  std::array<uint8_t, 4> four{};
  EXPECT_TRUE(file.read_at(3, four));
  EXPECT_EQ(std::string(four.begin(), four.end()), "3456");

  // Past the end: false, yet the bytes that were there arrive and the rest
  // keep their value.
  four.fill('.');
  EXPECT_FALSE(file.read_at(8, four));
  EXPECT_EQ(std::string(four.begin(), four.end()), "89..");

  std::size_t got = 99;
  EXPECT_TRUE(file.read_upto(8, four, got));
  EXPECT_EQ(got, 2u);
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
    EXPECT_TRUE(file.write_at(5, Bytes{'1', '2', '3'}));
    EXPECT_EQ(file.close(), 0);
  }
  EXPECT_EQ(file_bytes(dir / "F"), (Bytes{'a', 'b', 'X', 'Y', 'e', '1', '2', '3'}));

  OpenFile read_only(dir / "F", O_RDONLY);
  ASSERT_TRUE(read_only.ok());
  EXPECT_FALSE(read_only.write_at(0, Bytes{'Z'}));
  EXPECT_EQ(errno, EBADF);
}

TEST(OpenFile, AFailedOpenKeepsItsErrnoAndDoesNothing) {
  TempDir dir;
  OpenFile missing(dir / "NONE", O_RDWR);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error_code(), ENOENT);
  EXPECT_EQ(missing.length(), -1);
  std::array<uint8_t, 1> one{};
  EXPECT_FALSE(missing.read_at(0, one));
  EXPECT_FALSE(missing.write_at(0, one));

  OpenFile created(dir / "NEW", O_WRONLY | O_CREAT | O_EXCL);
  EXPECT_TRUE(created.ok());
  OpenFile again(dir / "NEW", O_WRONLY | O_CREAT | O_EXCL);
  EXPECT_EQ(again.error_code(), EEXIST);

  write_file(dir / "DOS.TXT", std::string("x"));
  EXPECT_TRUE(open_dos_file((dir / "dos.txt").string(), O_RDONLY).ok());
  EXPECT_FALSE(open_dos_file("Q:\\UNMAPPED.TXT", O_RDONLY).ok());
}

TEST(OpenFile, AMovedFileIsOpenOnceAndClosedOnce) {
  TempDir dir;
  write_file(dir / "F", std::string("abc"));
  OpenFile first(dir / "F", O_RDONLY);
  ASSERT_TRUE(first.ok());
  int fd = first.fd();

  OpenFile second(std::move(first));
  EXPECT_FALSE(first.ok());
  EXPECT_EQ(second.fd(), fd);

  OpenFile third;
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
