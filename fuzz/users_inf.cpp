// USERS.INF as the users screen opens it: header, TPA directory and the
// layout check, then every user's bank record read and written back.
// Input: byte 0 is the number of users the host user file has, byte 1 one
// more record to visit, the rest the file. The file is opened by name, so
// this target works in /dev/shm.
#include <vector>

#include "fuzz_check.h"
#include "manager/users_inf.h"
#include "scratch_dir.h"

using namespace valtren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int64_t user_count = data[0];
  const int64_t extra = data[1];
  std::vector<uint8_t> file(data + 2, data + size);
  const fuzz::ScratchDir& dir = fuzz::scratch_dir();
  dir.write("USERS.INF", file);

  UsersInf inf;
  std::vector<std::string> problem = inf.open(dir.file("USERS.INF"), user_count);
  if (problem.empty()) {
    // A layout that passed the check holds every user's record.
    for (int64_t k = 0; k < user_count; ++k) {
      FUZZ_CHECK(inf.read_record(k));
      FUZZ_CHECK(inf.write_current());
    }
    if (inf.read_record(extra)) FUZZ_CHECK(inf.write_current());
  } else {
    // A refused file is never written: no record is current.
    FUZZ_CHECK(!inf.write_current());
  }
  inf.close();
  // Each record went back as it was read, so the file is unchanged.
  FUZZ_CHECK(dir.read("USERS.INF") == file);
  return 0;
}
