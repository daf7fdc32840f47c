// Whole-file replacement of our own files (VALTREN.CFG): the new contents go
// into an unnamed file that gets a name only when it is complete and on disk.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/open_file.h"

namespace valtren {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view name_chars = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t random_chars = 8;
constexpr std::string_view temp_suffix = ".tmp";

FileError failed(const fs::path& path, std::string_view doing, int code) {
  return FileError{code, path.string() + ": " + std::string(doing) + ": " + std::strerror(code)};
}

// ".VALTREN.CFG.k3x9q0ab.tmp": hidden, beside the file it is to replace.
std::string temporary_name(const fs::path& target) {
  static std::mt19937_64 random{std::random_device{}()};
  std::string name = "." + target.filename().string() + ".";
  for (std::size_t i = 0; i < random_chars; ++i) name += name_chars[random() % name_chars.size()];
  return name + std::string(temp_suffix);
}

bool is_temporary_name(const std::string& target, const std::string& name) {
  const std::string prefix = "." + target + ".";
  if (name.size() != prefix.size() + random_chars + temp_suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(temp_suffix)) return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + random_chars; ++i)
    if (name_chars.find(name[i]) == std::string_view::npos) return false;
  return true;
}

// The file a symbolic link points to is the one replaced, so the link stays.
FileResult<fs::path> real_target(const fs::path& given) {
  std::error_code ec;
  if (!fs::is_symlink(given, ec)) return given;
  fs::path path = fs::weakly_canonical(given, ec);
  if (ec) return failed(given, "following the symbolic link", ec.value());
  return path;
}

fs::path directory_of(const fs::path& path) {
  fs::path dir = path.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// Gives the unnamed file `fd` the name `to`; EEXIST when the name is taken.
bool link_unnamed(int fd, const fs::path& to) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // No /proc (a chroot): the same by descriptor, which some systems allow.
  return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0;
}

struct Target {
  fs::path path;
  fs::path dir;
  bool had_old = false;
  struct stat old {};
};

enum class Outcome { done, failed, unnamed_cannot_be_linked };

Outcome write_and_replace(const Target& t, std::span<const uint8_t> bytes, bool unnamed,
                          FileStatus& status) {
  OpenFile file;
  fs::path temp;  // the new file's name while it has one of its own
  if (unnamed) {
    file = OpenFile(t.dir, O_TMPFILE | O_WRONLY, 0666);
  } else {
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = t.dir / temporary_name(t.path);
      file = OpenFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (file.ok() || file.error_code() != EEXIST) break;
    }
    if (!file.ok()) temp.clear();
  }
  if (!file.ok()) {
    const int code = file.error_code();
    // Older kernels and some file systems have no unnamed files.
    if (unnamed && (code == EOPNOTSUPP || code == EISDIR || code == EINVAL))
      return Outcome::unnamed_cannot_be_linked;
    status = {failed(t.path, "creating the new file", code)};
    return Outcome::failed;
  }
  auto fail = [&](std::string_view doing, int code) {
    if (!temp.empty()) ::unlink(temp.c_str());
    status = {failed(t.path, doing, code)};
    return Outcome::failed;
  };
  // Held until the new file is in place: a named leftover that nobody holds
  // is one whose save was killed, and the next start removes it.
  (void)::flock(file.fd(), LOCK_EX | LOCK_NB);
  if (t.had_old) {
    if (::fchmod(file.fd(), t.old.st_mode & 07777) != 0) return fail("setting its permissions", errno);
    // Only root can give the file back to its owner; anyone else keeps it.
    if (t.old.st_uid != ::geteuid() || t.old.st_gid != ::getegid())
      (void)!::fchown(file.fd(), t.old.st_uid, t.old.st_gid);
  }
  if (!file.write_at(0, bytes)) return fail("writing the new contents", errno);
  if (::fsync(file.fd()) != 0) return fail("flushing the new contents to disk", errno);

  if (unnamed) {
    // A new file takes its name at once; an old one is replaced by rename,
    // which needs a name to rename from.
    if (!t.had_old && link_unnamed(file.fd(), t.path)) {
      status = {};
      return Outcome::done;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path name = t.dir / temporary_name(t.path);
      if (link_unnamed(file.fd(), name)) {
        temp = name;
        break;
      }
      if (errno == EEXIST) continue;
      if (errno == ENOENT || errno == EPERM) return Outcome::unnamed_cannot_be_linked;
      return fail("naming the new file", errno);
    }
    if (temp.empty()) return fail("naming the new file", EEXIST);
  }
  if (::rename(temp.c_str(), t.path.c_str()) != 0) return fail("putting the new file in place", errno);
  // The contents were flushed above; closing cannot lose them now.
  file.close();
  status = {};
  return Outcome::done;
}

}  // namespace

FileStatus replace_file(const fs::path& given, std::span<const uint8_t> bytes) {
  auto real = real_target(given);
  if (!real) return {real.error()};
  Target t;
  t.path = *real;
  t.dir = directory_of(t.path);
  t.had_old = ::stat(t.path.c_str(), &t.old) == 0;
  if (!t.had_old && errno != ENOENT) return {failed(t.path, "looking at the old file", errno)};
  if (t.had_old && S_ISDIR(t.old.st_mode)) return {failed(t.path, "replacing it", EISDIR)};
  // A device or pipe in the file's place is not ours to replace.
  if (t.had_old && !S_ISREG(t.old.st_mode))
    return {FileError{EINVAL, t.path.string() + ": not a regular file, so it is not replaced"}};

  FileStatus status;
  if (write_and_replace(t, bytes, true, status) == Outcome::unnamed_cannot_be_linked)
    write_and_replace(t, bytes, false, status);
  if (!status) return status;
  // The new file is in place now; a directory that cannot be flushed only
  // weakens the guarantee against a power cut, so it is not an error.
  OpenFile dir_file(t.dir, O_RDONLY | O_DIRECTORY);
  if (dir_file.ok()) ::fsync(dir_file.fd());
  return {};
}

std::size_t remove_replace_leftovers(const fs::path& given) {
  auto real = real_target(given);
  if (!real) return 0;
  const fs::path dir = directory_of(*real);
  const std::string target = real->filename().string();
  std::error_code ec;
  std::size_t removed = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_temporary_name(target, name)) continue;
    OpenFile leftover(it->path(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat held {}, named {};
    if (!leftover.ok() || ::fstat(leftover.fd(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    // A save that is still running holds its lock.
    if (::flock(leftover.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
    if (::lstat(it->path().c_str(), &named) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev)
      continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace valtren
