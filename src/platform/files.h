// Files the DOS way on Linux: drive letters through a drive map, backslash
// paths matched case-insensitively, DOS text mode, in-place writes and
// atomic whole-file replacement. Every call opens and closes its own file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace valtren {

// What went wrong: the errno value (EINVAL for malformed input) and a text
// naming the file, e.g. "VALTREN.CFG: No such file or directory".
struct FileError {
  int code = 0;
  std::string text;
};

// A value or the error that kept it from being made.
template <typename T>
class FileResult {
public:
  FileResult(T value) : v_(std::move(value)) {}
  FileResult(FileError error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const FileError& error() const { return std::get<1>(v_); }

private:
  std::variant<T, FileError> v_;
};

// Success, or the error of an operation that returns nothing.
struct FileStatus {
  std::optional<FileError> error;

  bool ok() const { return !error; }
  explicit operator bool() const { return ok(); }
};

// ---------------------------------------------------------------- drive map

// Drive letters (stored upper case) and the Linux directories they stand for.
class DriveMap {
public:
  // `letter` may be either case; a later set() of the same letter wins.
  void set(char letter, std::filesystem::path dir);
  std::optional<std::filesystem::path> find(char letter) const;
  bool empty() const { return drives_.empty(); }
  const std::map<char, std::filesystem::path>& entries() const { return drives_; }

private:
  std::map<char, std::filesystem::path> drives_;
};

// One "X=DIR" entry: a letter A-Z (either case), '=', a non-empty directory.
FileResult<std::pair<char, std::filesystem::path>> parse_drive_entry(std::string_view entry);

// The VALTREN_DRIVES form: entries separated by ';' ("C=/srv/bbs/c;D=/mnt/d");
// empty entries are skipped, a malformed one is an error.
FileResult<DriveMap> parse_drive_list(std::string_view list);

// The process-wide drive map, the one setting of the platform layer; empty
// until set. Deep code (display files, PCBOARD.DAT paths) resolves through it.
void set_drive_map(DriveMap map);
const DriveMap& drive_map();

// ---------------------------------------------------------------- DOS paths

// A path that exists as given is used as it is. Otherwise it is resolved the
// DOS way: '\' and '/' separate components, a leading "X:" is replaced by the
// drive map's directory for X (an unmapped letter is an error, EINVAL), a
// leading separator without a drive starts at "/", and every component is
// matched against its directory's entries, exactly first, then ignoring ASCII
// case. A component that does not exist keeps its name as written (as do all
// after it), so a new file is created with the name as written.
FileResult<std::filesystem::path> resolve_dos_path(std::string_view dos_path);
FileResult<std::filesystem::path> resolve_dos_path(std::string_view dos_path,
                                                   const DriveMap& drives);

// `name` inside directory `dir` (both DOS or Linux texts), e.g. the host
// directory and "PCBOARD.SYS". An empty `dir` is the working directory; a
// separator is put between them unless `dir` already ends with one.
FileResult<std::filesystem::path> resolve_in_dir(std::string_view dir, std::string_view name);
FileResult<std::filesystem::path> resolve_in_dir(std::string_view dir, std::string_view name,
                                                 const DriveMap& drives);

// `name` inside directory `dir` as one DOS text: the text resolve_in_dir()
// resolves, for the functions that open a DOS text themselves.
std::string dos_path_in_dir(std::string_view dir, std::string_view name);

// ---------------------------------------------------------------- file access
// These take Linux paths (resolve DOS texts first). None of them throws.

// The whole file.
FileResult<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path);

// Up to `count` bytes from `offset`; fewer when the file ends first (none
// past the end is not an error).
FileResult<std::vector<uint8_t>> read_bytes_at(const std::filesystem::path& path,
                                               uint64_t offset, std::size_t count);

// The same reads of the file a DOS text names (see open_dos_path); the
// errors name the path it was looked for at.
FileResult<std::vector<uint8_t>> read_dos_file_bytes(std::string_view dos_path);
FileResult<std::vector<uint8_t>> read_dos_file_bytes_at(std::string_view dos_path,
                                                        uint64_t offset, std::size_t count);
FileResult<std::string> read_dos_file_text(std::string_view dos_path);

// The file's length in bytes (not named file_size: std::filesystem::file_size
// would make unqualified calls with a path ambiguous).
FileResult<uint64_t> file_length(const std::filesystem::path& path);

// The file read as DOS text mode reads it: CR LF becomes LF (a lone CR stays)
// and the first Ctrl-Z (0x1A) ends the text.
FileResult<std::string> read_dos_text(const std::filesystem::path& path);
// The same conversion on bytes already read.
std::string dos_text(std::span<const uint8_t> bytes);

// Writes `bytes` at `offset` of an existing file, which is neither created
// nor truncated (a write reaching past the end extends it, as on DOS).
FileStatus write_bytes_at(const std::filesystem::path& path, uint64_t offset,
                          std::span<const uint8_t> bytes);

// Replaces the whole file with `bytes` so that a crash or failure never
// leaves half a file: the new contents are written to an unnamed file in the
// same directory (O_TMPFILE) and flushed to disk; only then does it get a
// hidden name beside the old file and is renamed over it, and the directory
// is flushed. A save killed at any point leaves the old file or the new one,
// and at most, between naming and renaming, the hidden name, which
// remove_replace_leftovers() takes away. Where the file system has no
// unnamed files the hidden name is used from the start. On failure the old
// file is untouched, nothing of the new one is left, and the error names the
// file, the step and the system's reason. The new file keeps the old one's
// permission bits (a new file gets 0666 less the umask); a symbolic link is
// followed and its target replaced; a device or pipe in the file's place is
// not replaced (EINVAL).
FileStatus replace_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Removes what replace_file() saves of `path` left behind when they were
// killed: only files with its hidden temporary names beside `path` that no
// running save holds. Returns how many were removed. Each program that
// replaces a file calls it when it starts.
std::size_t remove_replace_leftovers(const std::filesystem::path& path);

// The file-sharing probe: creates "TEST.$$$" in `dir` for read and write,
// opens it a second time the same way and answers whether the second open
// succeeded. The file is left in place. An empty `dir` is the working
// directory.
bool probe_shared_open(const std::filesystem::path& dir);

}  // namespace valtren
