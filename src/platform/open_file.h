// One open file descriptor and positioned reads and writes on it: whole
// spans or nothing, interrupted calls resumed, closed on every way out.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace valtren {

class OpenFile {
public:
  OpenFile() = default;
  // open(2) with `flags` (O_CLOEXEC is added) and `mode` for a new file.
  OpenFile(const std::filesystem::path& path, int flags, mode_t mode = 0666);
  // Not open, as if an open had failed with `error` (a name that could not
  // be resolved, say), so the caller reports one way for both.
  static OpenFile failed(int error);
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  bool ok() const { return fd_ >= 0; }
  // The errno of the failed open (0 while open).
  int error_code() const { return error_; }
  int fd() const { return fd_; }

  // The file's length in bytes, or -1 when it cannot be found out.
  int64_t length() const;

  // Reads from `offset` until `into` is full or the file ends; `got` is the
  // count read. False, with errno set, only on a read error. Bytes not read
  // keep their value.
  bool read_upto(uint64_t offset, std::span<uint8_t> into, std::size_t& got);
  // True only when the whole span was read.
  bool read_at(uint64_t offset, std::span<uint8_t> into);
  // The whole file into `bytes`; false, with errno set, on a read error.
  // `regular_size` is the length fstat gave for a regular file (-1 when not
  // known): a read that reaches it and comes back short is the end, with no
  // further read to find it. A file that grows or shrinks meanwhile is read
  // on to its new end.
  bool read_all(std::vector<uint8_t>& bytes, int64_t regular_size);
  // The length of a regular file, for read_all (-1 for anything else).
  int64_t regular_length() const;
  // True only when the whole span was written; otherwise false with errno
  // set (EIO when the system wrote nothing without saying why).
  bool write_at(uint64_t offset, std::span<const uint8_t> bytes);
  // The same, with the count of bytes written before a failure in `done`,
  // so a caller knows whether anything of the span reached the file.
  bool write_at(uint64_t offset, std::span<const uint8_t> bytes, std::size_t& done);
  // Flushes the file's data to its device (fdatasync). A special file that
  // cannot be flushed (EINVAL) has nothing waiting and counts as flushed.
  bool sync();
  // Sets the file's length (ftruncate); false with errno set on failure.
  bool truncate(uint64_t length);

  // The result of close(2), which can report a delayed write error.
  int close();

private:
  int fd_ = -1;
  int error_ = 0;
};

// The file a DOS path names (see resolve_dos_path); not open when the name
// cannot be resolved.
OpenFile open_dos_file(std::string_view dos_path, int flags, mode_t mode = 0666);

// The same open, with where the file was looked for: the Linux path it was
// opened at, the resolved path it could not be opened at, or the error of a
// name that could not be resolved.
struct DosFileOpen {
  OpenFile file;
  FileResult<std::filesystem::path> path = std::filesystem::path();
};
// Without O_CREAT the name is opened as given first: a path that exists as
// given is used as it is in any case, so only a failed open needs the
// resolution (and opens again, failing or not as before). With O_CREAT it
// is resolved first, so that a name differing in case is not created beside
// the file it stands for.
DosFileOpen open_dos_path(std::string_view dos_path, int flags, mode_t mode = 0666);

}  // namespace valtren
