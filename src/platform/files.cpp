// Reading and writing files the way the programs need: whole reads, DOS
// text mode, in-place writes, atomic replacement and the sharing probe.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/open_file.h"

namespace valtren {
namespace fs = std::filesystem;
namespace {

FileError error_for(const fs::path& path, int code) {
  return FileError{code, path.string() + ": " + std::strerror(code)};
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
  OpenFile file(path, O_RDONLY);
  if (!file.ok()) return error_for(path, file.error_code());
  std::vector<uint8_t> bytes;
  for (;;) {
    std::size_t had = bytes.size(), got = 0;
    bytes.resize(had + 65536);
    if (!file.read_upto(had, std::span(bytes).subspan(had), got)) return error_for(path, errno);
    bytes.resize(had + got);
    if (got < 65536) break;
  }
  return bytes;
}

FileResult<std::vector<uint8_t>> read_bytes_at(const fs::path& path, uint64_t offset,
                                               std::size_t count) {
  OpenFile file(path, O_RDONLY);
  if (!file.ok()) return error_for(path, file.error_code());
  std::vector<uint8_t> bytes(count);
  std::size_t got = 0;
  if (!file.read_upto(offset, bytes, got)) return error_for(path, errno);
  bytes.resize(got);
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
  OpenFile file(path, O_WRONLY);
  if (!file.ok()) return {error_for(path, file.error_code())};
  if (!file.write_at(offset, bytes)) return {error_for(path, errno)};
  if (file.close() != 0) return {error_for(path, errno)};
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
  OpenFile file;
  for (int attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
    temp = dir / temporary_name(path);
    file = OpenFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!file.ok() && file.error_code() != EEXIST) break;
  }
  if (!file.ok()) return {error_for(path, file.error_code())};

  auto fail = [&](int code) {
    file.close();
    ::unlink(temp.c_str());
    return FileStatus{error_for(path, code)};
  };
  if (had_old) {
    if (::fchmod(file.fd(), old.st_mode & 07777) != 0) return fail(errno);
    // Only root can give the file back to its owner; anyone else keeps it.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      (void)!::fchown(file.fd(), old.st_uid, old.st_gid);
  }
  if (!file.write_at(0, bytes)) return fail(errno);
  if (::fsync(file.fd()) != 0) return fail(errno);
  if (file.close() != 0) {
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
  OpenFile dir_file(dir, O_RDONLY | O_DIRECTORY);
  if (dir_file.ok()) ::fsync(dir_file.fd());
  return {};
}

bool probe_shared_open(const fs::path& dir) {
  fs::path name = "TEST.$$$";
  auto found = resolve_in_dir(dir.string(), "TEST.$$$");
  fs::path path = found ? *found : (dir.empty() ? name : dir / name);
  OpenFile first(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (!first.ok()) return false;
  OpenFile second(path, O_RDWR);
  return second.ok();
}

}  // namespace valtren
