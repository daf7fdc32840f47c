// Reading and writing files the way the programs need: whole reads, DOS
// text mode, in-place writes and the sharing probe.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/open_file.h"

namespace valtren {
namespace fs = std::filesystem;
namespace {

// The text is the path, ": " and the system's description of code.
FileError error_for(const fs::path& path, int code) {
  return FileError{code, path.string() + ": " + std::strerror(code)};
}

// The whole of `file`, opened from `path`, or why not.
FileResult<std::vector<uint8_t>> whole_of(OpenFile& file, const fs::path& path) {
  if (!file.ok()) return error_for(path, file.error_code());
  std::vector<uint8_t> bytes;
  if (!file.read_all(bytes, file.regular_length())) return error_for(path, errno);
  return bytes;
}

// `count` bytes of `file` (opened from `path`) from `offset`, fewer at its
// end, or why not.
FileResult<std::vector<uint8_t>> bytes_of(OpenFile& file, const fs::path& path, uint64_t offset,
                                          std::size_t count) {
  if (!file.ok()) return error_for(path, file.error_code());
  // The buffer is sized for count and then cut to what was read, so a read from past the end gives
  // an empty vector, not an error.
  std::vector<uint8_t> bytes(count);
  std::size_t got = 0;
  if (!file.read_upto(offset, bytes, got)) return error_for(path, errno);
  bytes.resize(got);
  return bytes;
}

}  // namespace

FileResult<std::vector<uint8_t>> read_file_bytes(const fs::path& path) {
  OpenFile file(path, O_RDONLY);
  return whole_of(file, path);
}

FileResult<std::vector<uint8_t>> read_bytes_at(const fs::path& path, uint64_t offset,
                                               std::size_t count) {
  OpenFile file(path, O_RDONLY);
  return bytes_of(file, path, offset, count);
}

FileResult<std::vector<uint8_t>> read_dos_file_bytes(std::string_view dos_path) {
  // Both the opened file and the resolved path come back. A failed resolution returns its own
  // error, while a failed open is reported by whole_of naming the resolved path.
  auto [file, path] = open_dos_path(dos_path, O_RDONLY);
  if (!path) return path.error();
  return whole_of(file, *path);
}

FileResult<std::vector<uint8_t>> read_dos_file_bytes_at(std::string_view dos_path,
                                                        uint64_t offset, std::size_t count) {
  auto [file, path] = open_dos_path(dos_path, O_RDONLY);
  if (!path) return path.error();
  return bytes_of(file, *path, offset, count);
}

FileResult<std::string> read_dos_file_text(std::string_view dos_path) {
  auto bytes = read_dos_file_bytes(dos_path);
  if (!bytes) return bytes.error();
  return dos_text(*bytes);
}

FileResult<uint64_t> file_length(const fs::path& path) {
  struct stat st;
  // stat() follows symbolic links. A directory is refused with EISDIR, and anything else reports
  // st_size.
  if (::stat(path.c_str(), &st) != 0) return error_for(path, errno);
  if (S_ISDIR(st.st_mode)) return error_for(path, EISDIR);
  return uint64_t(st.st_size);
}

std::string dos_text(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = char(bytes[i]);
    // Example: the bytes "A\r\nB\rC\x1AD" become "A\nB\rC", since a CR is dropped only when an LF
    // follows and the Ctrl-Z ends the text.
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
  // Opened without O_CREAT or O_TRUNC, so a missing file is an error and the bytes outside the
  // written range stay as they were.
  OpenFile file(path, O_WRONLY);
  if (!file.ok()) return {error_for(path, file.error_code())};
  if (!file.write_at(offset, bytes)) return {error_for(path, errno)};
  // The close result is checked too, so a failure reported only at close is not taken for success.
  if (file.close() != 0) return {error_for(path, errno)};
  return {};
}

bool probe_shared_open(const fs::path& dir) {
  fs::path name = "TEST.$$$";
  // An existing TEST.$$$ is found in any case. When resolution fails (an unmapped drive, say), the
  // name is joined to dir as it is, and an empty dir leaves it in the working directory.
  auto found = resolve_in_dir(dir.string(), "TEST.$$$");
  fs::path path = found ? *found : (dir.empty() ? name : dir / name);
  // O_TRUNC empties a leftover probe file. The first handle is still open when the second open is
  // tried, so the answer is whether two opens can coexist.
  OpenFile first(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (!first.ok()) return false;
  OpenFile second(path, O_RDWR);
  return second.ok();
}

}  // namespace valtren
