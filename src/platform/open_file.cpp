// Positioned file access on one descriptor, for every program that reads or
// updates a record in place.
#include "platform/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"

namespace valtren {

OpenFile::OpenFile(const std::filesystem::path& path, int flags, mode_t mode) {
  // An open cut short by a signal is retried. On failure fd_ stays negative and ok() is false.
  do fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) error_ = errno;
}

OpenFile OpenFile::failed(int error) {
  OpenFile file;
  file.error_ = error;
  return file;
}

// The source is left at -1 so that its destructor closes nothing. Its error code is copied.
OpenFile::OpenFile(OpenFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  // Without the self-check, moving an object into itself would close its own descriptor and then
  // keep the closed number.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
  }
  return *this;
}

OpenFile::~OpenFile() { close(); }

// fd_ becomes -1 even when close(2) fails, so neither the destructor nor a second call closes the
// number again.
int OpenFile::close() {
  int r = 0;
  if (fd_ >= 0) r = ::close(fd_);
  fd_ = -1;
  return r;
}

int64_t OpenFile::length() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
}

// pread may return fewer bytes than asked for, so it is called again from offset + got. A return
// of 0 means end of file and stops the loop with a short count.
bool OpenFile::read_upto(uint64_t offset, std::span<uint8_t> into, std::size_t& got) {
  got = 0;
  while (got < into.size()) {
    ssize_t n = ::pread(fd_, into.data() + got, into.size() - got, off_t(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += std::size_t(n);
  }
  return true;
}

bool OpenFile::read_all(std::vector<uint8_t>& bytes, int64_t regular_size) {
  bytes.clear();
  // One byte more than the known length, so that a file grown since shows
  // as a full read. An empty "regular" file may be a kernel one that only
  // a read can measure.
  const bool known = regular_size > 0;
  // For regular_size 100 the first chunk is 101 bytes. A read of 100 is short and reaches the
  // size, so one pread is enough. If the file has grown to 150, all 101 bytes come back and
  // reading goes on in 64 KiB chunks.
  std::size_t chunk = known ? std::size_t(regular_size) + 1 : 65536;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + chunk);
    ssize_t n;
    do n = ::pread(fd_, bytes.data() + had, chunk, off_t(had));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      bytes.resize(had);
      return false;
    }
    // The vector is cut back to the bytes actually read, so unused space from the resize is never
    // returned.
    bytes.resize(had + std::size_t(n));
    if (n == 0) return true;
    if (known && std::size_t(n) < chunk && bytes.size() >= std::size_t(regular_size)) return true;
    chunk = 65536;
  }
}

int64_t OpenFile::regular_length() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

bool OpenFile::read_at(uint64_t offset, std::span<uint8_t> into) {
  std::size_t got = 0;
  return read_upto(offset, into, got) && got == into.size();
}

bool OpenFile::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  return write_at(offset, bytes, done);
}

bool OpenFile::write_at(uint64_t offset, std::span<const uint8_t> bytes, std::size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Without this check, a pwrite that keeps returning 0 would make the loop spin forever.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

bool OpenFile::sync() {
  int r;
  do r = ::fdatasync(fd_);
  while (r != 0 && errno == EINTR);
  return r == 0 || errno == EINVAL;
}

bool OpenFile::truncate(uint64_t length) {
  int r;
  do r = ::ftruncate(fd_, off_t(length));
  while (r != 0 && errno == EINTR);
  return r == 0;
}

OpenFile open_dos_file(std::string_view dos_path, int flags, mode_t mode) {
  return open_dos_path(dos_path, flags, mode).file;
}

DosFileOpen open_dos_path(std::string_view dos_path, int flags, mode_t mode) {
  // An empty name goes straight to the resolver.
  if (!(flags & O_CREAT) && !dos_path.empty()) {
    std::filesystem::path given(dos_path);
    OpenFile file(given, flags, mode);
    if (file.ok()) return {std::move(file), std::move(given)};
  }
  auto path = resolve_dos_path(dos_path);
  // A resolver error with code 0 is reported as ENOENT, so error_code() is nonzero for every
  // failed open.
  if (!path)
    return {OpenFile::failed(path.error().code != 0 ? path.error().code : ENOENT), path.error()};
  OpenFile file(*path, flags, mode);
  // The resolved path is returned even when this open fails.
  return {std::move(file), std::move(path)};
}

}  // namespace valtren
