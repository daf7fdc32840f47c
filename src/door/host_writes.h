// Checked in-place writes of regions of the host's files, made in a given
// order; when one fails, those already made are put back, newest first.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace valtren {

// One region of one file and the bytes it is to hold.
struct RegionWrite {
  std::string path;        // as the door names it; a DOS path is resolved
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
  std::string what;        // "the bank record": names the region to the sysop
  bool may_create = false; // a missing file is created (else it is an error)
};

// One thing that went wrong: the file, what the door was doing, errno.
struct WriteFailure {
  std::string path;
  std::string action;      // "opening for update", "writing the bank record"
  int error = 0;
  bool at_open = false;    // the file could not be opened: nothing was written
};

// "Sysop-> PATH: ACTION failed: REASON\r\n", the reason in the system's words.
std::string failure_text(const WriteFailure& failure);

struct WriteOutcome {
  // Empty when every region was written. Otherwise the failure that stopped
  // the sequence, followed by any put-back that failed in turn.
  std::vector<WriteFailure> failures;
  bool ok() const { return failures.empty(); }
  // False when a put-back failed: some region may hold its new bytes.
  bool put_back_whole() const { return failures.size() <= 1; }
};

// Writes the regions in order, each whole, flushed to its device and its
// file closed before the next begins, so that a crash leaves at most the
// regions before it written. On a failure the regions already written (and
// the failing one, if part of it was) get their earlier bytes back, newest
// first; a put-back that fails stops the put-back there, so the earlier
// regions keep their new bytes rather than the later ones.
WriteOutcome write_regions(std::span<const RegionWrite> writes);

}  // namespace valtren
