// The host's user-name index: one file PCBNDX.<letter> per initial letter,
// each a sorted run of entries (records/pcbndx.h). A lookup finds a name's
// 1-based user record number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/pcbndx.h"

namespace valtren {

struct IndexEntry {
  static constexpr std::size_t size = pcbndx::size;
  static constexpr std::size_t name_size = pcbndx::index_name.width;
  uint16_t record_number = 0;  // 1-based; all 16 bits count, so 65535 users fit
  char index_name[name_size] = {};
};

IndexEntry load_index_entry(std::span<const uint8_t, IndexEntry::size> bytes);

// Files up to this size are searched in memory; larger ones on disk.
inline constexpr std::size_t index_in_memory_limit = 32000;

// The index file's letter for a name: its first character, with everything
// up to 'A' going to A and everything from 'Z' on going to Z.
char index_letter(std::string_view name);

// `index_dir`, "PCBNDX." and the letter, joined as written.
std::string index_file_path(std::string_view index_dir, std::string_view name);

// The name cut or blank-padded to exactly 25 characters.
std::string pad_index_name(std::string_view name);

// What a lookup found and what it cost.
struct NameLookup {
  int32_t record_number = -1;  // -1 when not found or no index could be used
  bool in_memory = false;      // searched the whole file in memory
  int disk_reads = 0;          // single-entry reads of the on-disk search
};

// Looks `name` up in its index file under `index_dir`. When the file opens
// and holds entries, `name` is left blank-padded to 25 characters.
NameLookup look_up_user_name(std::string_view index_dir, std::string& name);

// The record number of `name` (1-based), or -1.
int32_t find_user_record(std::string_view index_dir, std::string& name);

struct ManagerState;

// The find-user prompt: lets the sysop edit state.search_name (upper-cased
// afterwards) and answers true unless the edit ended with Esc.
bool ask_user_name(ManagerState& state);

// Looks state.search_name up under state.index_dir, leaving the name
// blank-padded to 25 characters when the index file holds entries.
int32_t find_user_record(ManagerState& state);

}  // namespace valtren
