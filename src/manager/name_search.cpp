// Finds a user's record number in the PCBNDX name index: a binary search in
// memory for small files, entry by entry on disk for large ones.
#include "manager/name_search.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "manager/manager_state.h"
#include "platform/open_file.h"

namespace valtren {

namespace {

// The answer of one search. Only the in-memory search gives impossible: the file is over the
// limit, the buffer cannot be had, or the whole-file read fails. That sends look_up_user_name on
// to the on-disk search.
enum class Probe { found, not_found, impossible };

// The index file, open for the length of one lookup.
class IndexFile {
public:
  explicit IndexFile(OpenFile file) : file_(std::move(file)) {}

  int64_t length() const { return file_.length(); }
  bool read_at(uint64_t offset, std::span<uint8_t> into) { return file_.read_at(offset, into); }

  // Entry i, counted from 1.
  bool read_index_entry(int64_t i, IndexEntry& entry) {
    // Every single-entry read attempt is counted, failed ones too, and look_up_user_name reports
    // the count as disk_reads; the in-memory search's one whole-file read goes through read_at and
    // is not counted.
    ++reads;
    std::array<uint8_t, IndexEntry::size> raw{};
    if (!read_at(pcbndx::entry_offset(uint64_t(i - 1)), raw)) return false;
    entry = load_index_entry(raw);
    return true;
  }

  int reads = 0;

private:
  OpenFile file_;
};

// `padded` must hold at least name_size bytes, which pad_index_name gives. memcmp orders bytes as
// unsigned, and a negative result means the name sorts before the entry.
int compare_name(const std::string& padded, const IndexEntry& entry) {
  return std::memcmp(padded.data(), entry.index_name, IndexEntry::name_size);
}

OpenFile open_name_index(std::string_view index_dir, std::string_view name) {
  // Opened for update as the host opens it; Linux has no sharing modes, so
  // the sharing probe's answer changes nothing here.
  return open_dos_file(index_file_path(index_dir, name), O_RDWR);
}

Probe search_index_in_memory(IndexFile& file, int64_t n, const std::string& padded,
                             IndexEntry& found) {
  // With n whole entries this is the exact file size in entries, so an index just over 32000 bytes
  // already goes to disk.
  uint64_t bytes = uint64_t(n) * IndexEntry::size;
  if (bytes > index_in_memory_limit) return Probe::impossible;
  std::vector<uint8_t> all;
  try {
    all.resize(bytes);
  } catch (const std::bad_alloc&) {
    return Probe::impossible;
  }
  if (!file.read_at(0, all)) return Probe::impossible;
  // A binary search over 0-based positions. For n = 5 it probes mid 2 first; if the name sorts
  // lower, high becomes 1 and mid 0.
  int64_t low = 0, high = n - 1;
  while (low <= high) {
    int64_t mid = low + (high - low) / 2;
    IndexEntry entry = load_index_entry(std::span<const uint8_t, IndexEntry::size>(
        all.data() + pcbndx::entry_offset(uint64_t(mid)), IndexEntry::size));
    int c = compare_name(padded, entry);
    if (c == 0) {
      found = entry;
      return Probe::found;
    }
    if (c < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return Probe::not_found;
}

// Probes the first entry, the last, then halves the range between them.
Probe search_index_on_disk(IndexFile& file, int64_t n, const std::string& padded,
                           IndexEntry& found) {
  IndexEntry entry;
  // A failed read answers not_found rather than impossible, because this search is the last
  // resort.
  if (!file.read_index_entry(1, entry)) return Probe::not_found;
  int c = compare_name(padded, entry);
  if (c == 0) return found = entry, Probe::found;
  // A name before the first entry cannot be in the file, so one read settles it.
  if (c < 0) return Probe::not_found;

  if (!file.read_index_entry(n, entry)) return Probe::not_found;
  c = compare_name(padded, entry);
  if (c == 0) return found = entry, Probe::found;
  if (c > 0) return Probe::not_found;

  // Entries low and high are both known to bracket the name, so only entries strictly between them
  // remain. For n = 4 the reads are 1, 4, 2, 3, and the loop ends once low and high are adjacent.
  int64_t low = 1, high = n;
  while (low + 1 < high) {
    int64_t mid = low + (high - low) / 2;
    if (!file.read_index_entry(mid, entry)) return Probe::not_found;
    c = compare_name(padded, entry);
    if (c == 0) return found = entry, Probe::found;
    if (c < 0)
      high = mid;
    else
      low = mid;
  }
  return Probe::not_found;
}

}  // namespace

IndexEntry load_index_entry(std::span<const uint8_t, IndexEntry::size> bytes) {
  IndexEntry e;
  e.record_number = load(bytes, pcbndx::record_number);
  const std::string_view name = field_chars(bytes, pcbndx::index_name.place());
  // Name bytes past what field_chars returns keep IndexEntry's zero fill.
  std::copy(name.begin(), name.end(), e.index_name);
  return e;
}

char index_letter(std::string_view name) {
  unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  // The comparison is on unsigned bytes. An empty name, digits and blanks go to A; lower-case and
  // high bytes go to Z, so "smith" looks in PCBNDX.Z.
  if (first <= 'A') return 'A';
  if (first >= 'Z') return 'Z';
  return static_cast<char>(first);
}

std::string index_file_path(std::string_view index_dir, std::string_view name) {
  // No separator is added, so "C:\PCB\" and "JONES" give "C:\PCB\PCBNDX.J".
  return std::string(index_dir) + "PCBNDX." + index_letter(name);
}

std::string pad_index_name(std::string_view name) {
  std::string padded(name.substr(0, IndexEntry::name_size));
  padded.resize(IndexEntry::name_size, ' ');
  return padded;
}

NameLookup look_up_user_name(std::string_view index_dir, std::string& name) {
  NameLookup result;
  OpenFile opened = open_name_index(index_dir, name);
  if (!opened.ok()) return result;
  IndexFile file(std::move(opened));
  int64_t length = file.length();
  // A trailing partial entry is ignored, and a failed length counts as empty.
  int64_t n = length < 0 ? 0 : length / int64_t(IndexEntry::size);
  if (n <= 0) return result;

  // The name is padded only past the early returns, so the caller keeps its own text when no index
  // is usable.
  name = pad_index_name(name);
  IndexEntry found;
  Probe outcome = search_index_in_memory(file, n, name, found);
  // in_memory is true whenever the in-memory search gave a definite answer, found or not.
  result.in_memory = outcome != Probe::impossible;
  if (outcome == Probe::impossible) outcome = search_index_on_disk(file, n, name, found);
  result.disk_reads = file.reads;
  if (outcome == Probe::found) result.record_number = found.record_number;
  return result;
}

int32_t find_user_record(std::string_view index_dir, std::string& name) {
  return look_up_user_name(index_dir, name).record_number;
}

namespace {

std::string search_name_text(const ManagerState& state) {
  const auto& buf = state.search_name;
  return std::string(buf.data(), strnlen(buf.data(), IndexEntry::name_size));
}

void set_search_name(ManagerState& state, std::string_view text) {
  // Zeroing first leaves no tail of a longer earlier name. At most name_size of the 27 bytes are
  // written, so a NUL always follows and search_name_text's strnlen stops.
  state.search_name.fill(0);
  std::memcpy(state.search_name.data(), text.data(),
              std::min(text.size(), IndexEntry::name_size));
}

}  // namespace

bool ask_user_name(ManagerState& state) {
  WindowKit& kit = state.kit;
  kit.set_animation_delay(1);
  int h = kit.first_free_handle();
  WindowSpec spec;
  spec.left = 3, spec.top = 2, spec.right = 78, spec.bottom = 7;
  spec.text_attr = spec.frame_attr = 0x4F;
  spec.style = frame_style::single_vertical_double_horizontal;
  spec.shadow = true;
  spec.effect = OpenEffect::explode;
  kit.define_window(h, spec);
  kit.set_shadow_color(7);
  kit.open_window(h);
  install_field_keys(kit);

  std::string name = search_name_text(state);
  kit.set_text_color(h, 0x4E);
  kit.put_string(h, 1, 1, "Name of User To Locate: ");
  show_field(kit, h, int(IndexEntry::name_size), name, 25, 1);

  kit.set_text_color(h, 0x1F);
  kit.goto_xy(h, 25, 1);
  uint16_t key = kit.edit_field(h, name, int(IndexEntry::name_size));
  // Only ASCII a-z is upper-cased, to match index_letter and the byte-wise compare. The name is
  // stored even when the edit ended with Esc.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  set_search_name(state, name);

  kit.close_window(h);
  kit.hide_cursor();
  return key != keys::esc;
}

int32_t find_user_record(ManagerState& state) {
  std::string name = search_name_text(state);
  int32_t found = find_user_record(state.index_dir, name);
  // The padded form goes back into state.search_name, so the prompt shows it next time.
  set_search_name(state, name);
  return found;
}

}  // namespace valtren
