// Reading and writing files the way the programs need: whole reads, DOS
// text mode, in-place writes, atomic replacement and the sharing probe.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace valtren {
namespace fs = std::filesystem;
namespace {

FileError error_for(const fs::path& path, int code) {
  return FileError{code, path.string() + ": " + std::strerror(code)};
}

// Closes the descriptor on every way out.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // The result of close(2), which can report a delayed write error.
  int close() {
    int r = 0;
    if (fd_ >= 0) r = ::close(fd_);
    fd_ = -1;
    return r;
  }

private:
  int fd_;
};

int open_retrying(const fs::path& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// pwrite() until everything is written; false with errno set otherwise.
bool write_all_at(int fd, std::span<const uint8_t> bytes, uint64_t offset) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes = bytes.subspan(std::size_t(n));
    offset += uint64_t(n);
  }
  return true;
}

// Reads until `count` bytes or the end of the file; false with errno set.
bool read_upto(int fd, uint64_t offset, std::size_t count, std::vector<uint8_t>& out) {
  out.resize(count);
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(fd, out.data() + got, count - got, off_t(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += std::size_t(n);
  }
  out.resize(got);
  return true;
}

std::string temporary_name(const fs::path& target) {
  static std::mt19937_64 random{std::random_device{}()};
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix += digits[random() % 36];
  return "." + target.filename().string() + "." + suffix + ".tmp";
}

}  // namespace

FileResult<std::vector<uint8_t>> read_file_bytes(const fs::path& path) {
  Fd fd(open_retrying(path, O_RDONLY));
  if (!fd.valid()) return error_for(path, errno);
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> chunk;
  for (;;) {
    if (!read_upto(fd.get(), bytes.size(), 65536, chunk)) return error_for(path, errno);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    if (chunk.size() < 65536) break;
  }
  return bytes;
}

FileResult<std::vector<uint8_t>> read_bytes_at(const fs::path& path, uint64_t offset,
                                               std::size_t count) {
  Fd fd(open_retrying(path, O_RDONLY));
  if (!fd.valid()) return error_for(path, errno);
  std::vector<uint8_t> bytes;
  if (!read_upto(fd.get(), offset, count, bytes)) return error_for(path, errno);
  return bytes;
}

FileResult<uint64_t> file_length(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return error_for(path, errno);
  if (S_ISDIR(st.st_mode)) return error_for(path, EISDIR);
  return uint64_t(st.st_size);
}

std::string dos_text(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = char(bytes[i]);
    if (c == 0x1A) break;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += c;
  }
  return text;
}

FileResult<std::string> read_dos_text(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes.error();
  return dos_text(*bytes);
}

FileStatus write_bytes_at(const fs::path& path, uint64_t offset, std::span<const uint8_t> bytes) {
  Fd fd(open_retrying(path, O_WRONLY));
  if (!fd.valid()) return {error_for(path, errno)};
  if (!write_all_at(fd.get(), bytes, offset)) return {error_for(path, errno)};
  if (fd.close() != 0) return {error_for(path, errno)};
  return {};
}

FileStatus replace_file(const fs::path& given, std::span<const uint8_t> bytes) {
  fs::path path = given;
  std::error_code ec;
  if (fs::is_symlink(given, ec)) {
    path = fs::weakly_canonical(given, ec);
    if (ec) return {error_for(given, ec.value())};
  }
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";

  struct stat old;
  bool had_old = ::stat(path.c_str(), &old) == 0;
  if (had_old && S_ISDIR(old.st_mode)) return {error_for(path, EISDIR)};

  fs::path temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = dir / temporary_name(path);
    raw = open_retrying(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) return {error_for(path, errno)};
  Fd fd(raw);

  auto fail = [&](int code) {
    fd.close();
    ::unlink(temp.c_str());
    return FileStatus{error_for(path, code)};
  };
  if (had_old) {
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(errno);
    // Only root can give the file back to its owner; anyone else keeps it.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      (void)!::fchown(fd.get(), old.st_uid, old.st_gid);
  }
  if (!write_all_at(fd.get(), bytes, 0)) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.close() != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return {error_for(path, code)};
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return {error_for(path, code)};
  }
  // The new file is in place now; a directory that cannot be flushed only
  // weakens the guarantee against a power cut, so it is not an error.
  Fd dir_fd(open_retrying(dir, O_RDONLY | O_DIRECTORY));
  if (dir_fd.valid()) ::fsync(dir_fd.get());
  return {};
}

bool probe_shared_open(const fs::path& dir) {
  fs::path name = "TEST.$$$";
  auto found = resolve_in_dir(dir.string(), "TEST.$$$");
  fs::path path = found ? *found : (dir.empty() ? name : dir / name);
  Fd first(open_retrying(path, O_RDWR | O_CREAT | O_TRUNC, 0666));
  if (!first.valid()) return false;
  Fd second(open_retrying(path, O_RDWR));
  return second.valid();
}

}  // namespace valtren
