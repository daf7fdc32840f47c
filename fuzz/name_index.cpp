// A PCBNDX name index searched for a name, in memory or (for files over
// 32000 bytes) on disk. Input: byte 0 holds flags (bit 0: repeat the index
// bytes past the in-memory limit, bit 1: no index file at all), then a
// 25-byte name, then the index file. The search opens the file by name, so
// this target works in /dev/shm.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "manager/name_search.h"
#include "records/pcbndx.h"
#include "scratch_dir.h"

using namespace valtren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + IndexEntry::name_size) return 0;
  const uint8_t flags = data[0];
  std::string name(reinterpret_cast<const char*>(data + 1), IndexEntry::name_size);
  // A typed name is a C text.
  name.resize(std::strlen(name.c_str()));
  std::vector<uint8_t> index(data + 1 + IndexEntry::name_size, data + size);
  if ((flags & 1) && !index.empty()) {
    std::vector<uint8_t> once = index;
    while (index.size() <= index_in_memory_limit) index.insert(index.end(), once.begin(), once.end());
  }
  const fuzz::ScratchDir& dir = fuzz::scratch_dir();
  const std::string file_name = std::string("PCBNDX.") + index_letter(name);
  if (!(flags & 2)) dir.write(file_name, index);

  std::string looked_up = name;
  NameLookup found = look_up_user_name(dir.path() + "/", looked_up);
  dir.remove(file_name);

  const std::size_t entries = (flags & 2) ? 0 : index.size() / IndexEntry::size;
  if (entries == 0) {
    FUZZ_CHECK(found.record_number == -1);
    return 0;
  }
  FUZZ_CHECK(looked_up.size() == IndexEntry::name_size);
  FUZZ_CHECK(found.in_memory == (entries * IndexEntry::size <= index_in_memory_limit));
  // About log2(n) + 2 single-entry reads at most.
  int bound = 3;
  for (std::size_t n = entries; n > 1; n /= 2) ++bound;
  FUZZ_CHECK(found.disk_reads <= bound);
  if (found.record_number == -1) return 0;
  // A record number found is that of an entry holding exactly the name.
  bool held = false;
  for (std::size_t i = 0; i < entries && !held; ++i) {
    const auto e = std::span(index).subspan(pcbndx::entry_offset(i), pcbndx::size);
    held = field_chars(e, pcbndx::index_name.place()) == looked_up &&
           load(e, pcbndx::record_number) == found.record_number;
  }
  FUZZ_CHECK(held);
  return 0;
}
