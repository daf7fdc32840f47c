// In-place region writes that either all land or are put back: each region's
// earlier bytes are read just before it is written, so a put-back restores
// exactly what the file held, whatever the door believed it held.
#include "door/host_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "platform/open_file.h"

namespace valtren {
namespace {

// A region that may have changed, and what it takes to put it back.
struct Made {
  const RegionWrite* write = nullptr;
  std::filesystem::path path;
  std::vector<uint8_t> previous;  // fewer bytes than the region when the file was shorter
  uint64_t old_length = 0;
  bool regular = true;            // a plain file, whose length can be put back
  bool created = false;           // the file did not exist before
};

WriteFailure failure(const RegionWrite& write, std::string action, int error, bool at_open = false) {
  return WriteFailure{write.path, std::move(action), error != 0 ? error : EIO, at_open};
}

std::optional<WriteFailure> write_one(const RegionWrite& write, std::vector<Made>& made) {
  auto [file, path] = open_dos_path(write.path, O_RDWR);
  if (!path) return failure(write, "opening for update", path.error().code, true);
  bool created = false;
  if (!file.ok() && file.error_code() == ENOENT && write.may_create) {
    file = OpenFile(*path, O_RDWR | O_CREAT | O_EXCL, 0666);
    created = file.ok();
  }
  if (!file.ok())
    return failure(write,
                   write.may_create ? "creating or opening for update" : "opening for update",
                   file.error_code(), true);
  std::vector<uint8_t> previous(write.bytes.size());
  std::size_t got = 0;
  if (!file.read_upto(write.offset, previous, got))
    return failure(write, "reading " + write.what + " before writing it", errno);
  previous.resize(got);
  // Only a file the write makes longer needs its length, to be cut back to
  // it if the transaction fails.
  uint64_t old_length = write.offset + got;
  bool regular = true;
  if (got < write.bytes.size()) {
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0)
      return failure(write, "finding the length before writing " + write.what, errno);
    old_length = static_cast<uint64_t>(st.st_size);
    regular = S_ISREG(st.st_mode);
  }

  std::size_t done = 0;
  bool whole = file.write_at(write.offset, write.bytes, done);
  int error = errno;
  if (done > 0 || created)
    made.push_back({&write, *path, std::move(previous), old_length, regular, created});
  if (!whole) return failure(write, "writing " + write.what, error);
  if (!file.sync()) return failure(write, "flushing " + write.what + " to the disk", errno);
  if (file.close() != 0) return failure(write, "closing the file after writing " + write.what, errno);
  return std::nullopt;
}

std::optional<WriteFailure> put_back(const Made& m) {
  const RegionWrite& write = *m.write;
  if (m.created) {
    if (::unlink(m.path.c_str()) != 0 && errno != ENOENT)
      return failure(write, "removing the file it created", errno);
    return std::nullopt;
  }
  std::string action = "putting back " + write.what;
  OpenFile file(m.path, O_WRONLY);
  if (!file.ok()) return failure(write, action, file.error_code());
  if (!file.write_at(write.offset, m.previous)) return failure(write, action, errno);
  if (m.regular && m.old_length < write.offset + write.bytes.size() && !file.truncate(m.old_length))
    return failure(write, action, errno);
  if (!file.sync()) return failure(write, action, errno);
  if (file.close() != 0) return failure(write, action, errno);
  return std::nullopt;
}

}  // namespace

std::string failure_text(const WriteFailure& failure) {
  return "Sysop-> " + failure.path + ": " + failure.action + " failed: " +
         std::strerror(failure.error) + "\r\n";
}

WriteOutcome write_regions(std::span<const RegionWrite> writes) {
  WriteOutcome outcome;
  std::vector<Made> made;
  for (const RegionWrite& write : writes) {
    auto failed = write_one(write, made);
    if (!failed) continue;
    outcome.failures.push_back(*failed);
    for (auto m = made.rbegin(); m != made.rend(); ++m) {
      if (auto not_back = put_back(*m)) {
        outcome.failures.push_back(*not_back);
        break;
      }
    }
    break;
  }
  return outcome;
}

}  // namespace valtren
