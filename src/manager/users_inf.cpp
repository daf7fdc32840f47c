// Reads USERS.INF's header and TPA directory, checks its layout, and moves
// the door's bank record between the file and memory one user at a time.
#include "manager/users_inf.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "records/ascii_case.h"

namespace valtren {

namespace {

// The single line for any short read of the header, the TPA directory or the length. users_inf_fix
// in the set-up check matches this exact text.
const std::vector<std::string> cannot_read{"Cannot read USERS.INF file"};

}  // namespace

UsersInfHeader load_users_inf_header(std::span<const uint8_t, UsersInfHeader::size> b) {
  UsersInfHeader h;
  h.app_count = load(b, users_inf_header::app_count);
  h.record_size = load(b, users_inf_header::record_size);
  return h;
}

TpaEntry load_tpa_entry(std::span<const uint8_t, TpaEntry::size> b) {
  TpaEntry e;
  e.app_name = load(b, tpa_entry::app_name);
  e.app_offset = load(b, tpa_entry::app_offset);
  return e;
}

// A name shorter than its field leaves zeros behind it. Every byte after the field's width is
// copied raw into `rest`, so the two parts cover all UsersInfBase::size bytes.
UsersInfBase load_users_inf_base(std::span<const uint8_t, UsersInfBase::size> b) {
  UsersInfBase base;
  const std::string_view name = field_chars(b, users_inf_base::user_name.place());
  std::copy(name.begin(), name.end(), base.user_name.begin());
  std::copy(b.begin() + static_cast<std::ptrdiff_t>(base.user_name.size()), b.end(),
            base.rest.begin());
  return base;
}

// Scans every entry without stopping, so the last match wins. door_entry_place relies on this by
// passing one entry at a time.
std::optional<TpaEntry> find_door_entry(std::span<const TpaEntry> entries) {
  std::optional<TpaEntry> found;
  for (const TpaEntry& e : entries)
    if (same_ignoring_case(e.app_name, door_app_name)) found = e;
  return found;
}

uint64_t user_record_offset(const UsersInfHeader& header, int64_t k) {
  return users_inf_record_offset(header.app_count, header.record_size, uint64_t(k));
}

// Three checks, in order. The record must hold the 33-byte base part. The bank record must fit
// inside a record at the door's offset; the sum is taken in uint64_t. The file must reach the
// start of record `user_count`, which is the end of the last user's record. Example: records of
// 100 bytes with offset 50 fail, since 50 + 55 = 105.
std::vector<std::string> users_inf_layout_problem(const UsersInfHeader& header,
                                                  const TpaEntry& door_app,
                                                  uint64_t file_length, int64_t user_count) {
  const std::string nothing_written = "Nothing was written to USERS.INF";
  if (header.record_size < UsersInfBase::size)
    return {"USERS.INF records of " + std::to_string(header.record_size) +
                " bytes are shorter than the 33-byte user part",
            nothing_written};
  if (uint64_t(door_app.app_offset) + BankRecord::size > header.record_size)
    return {"PCB-VALTREN data at offset " + std::to_string(door_app.app_offset) +
                " does not fit in USERS.INF records of " +
                std::to_string(header.record_size) + " bytes",
            nothing_written};
  if (user_count > 0 && user_record_offset(header, user_count) > file_length) {
    uint64_t start = user_record_offset(header, 0);
    // Counts whole records after the directory, or 0 when the file ends before the first record.
    uint64_t held = file_length < start ? 0 : (file_length - start) / header.record_size;
    return {"USERS.INF holds " + std::to_string(held) + " user records but the user file has " +
                std::to_string(user_count) + " users",
            nothing_written};
  }
  return {};
}

UsersInf::~UsersInf() { close(); }

std::vector<std::string> UsersInf::close() {
  // Reset before the file check, so write_current writes nothing after any close.
  current_ = -1;
  if (!file_.ok()) return {};
  // A file system that writes late (NFS) reports a failed write here.
  if (file_.close() != 0)
    return {path_ + ": closing: " + std::strerror(errno),
            "Bank records written since the users screen opened may be lost"};
  return {};
}

std::vector<std::string> UsersInf::open(std::string_view dos_path, int64_t user_count) {
  // Drops any earlier file first, so a failed open leaves no file from before in use.
  close();
  path_.clear();
  const std::string cannot_open = "Can't Open USERS.INF File";
  if (dos_path.empty()) return {cannot_open};
  auto resolved = resolve_dos_path(dos_path);
  if (!resolved) return {cannot_open, resolved.error().text};
  path_ = resolved->string();
  // Opened for update because write_current writes through this same handle.
  file_ = OpenFile(*resolved, O_RDWR);
  if (!file_.ok())
    return {cannot_open, path_ + ": opening for update: " + std::strerror(file_.error_code())};

  std::array<uint8_t, UsersInfHeader::size> head{};
  if (!file_.read_at(0, head)) return cannot_read;
  header_ = load_users_inf_header(head);

  std::vector<TpaEntry> entries;
  entries.reserve(header_.app_count);
  for (uint16_t i = 0; i < header_.app_count; ++i) {
    std::array<uint8_t, TpaEntry::size> raw{};
    // A short read of any one entry fails the whole open.
    if (!file_.read_at(tpa_entry_offset(i), raw)) return cannot_read;
    entries.push_back(load_tpa_entry(raw));
  }
  auto door = find_door_entry(entries);
  if (!door)
    return {"PCB-VALTREN not found in USERS.INF file", "Please install using PCBSM"};
  door_app_ = *door;

  int64_t length = file_.length();
  if (length < 0) return cannot_read;
  return users_inf_layout_problem(header_, door_app_, uint64_t(length), user_count);
}

bool UsersInf::read_record(int64_t k) {
  // Cleared before reading, so on failure the blank record and current_ of -1 keep write_current
  // from writing. Both the base part and the bank record must read whole.
  current_ = -1;
  base_part = UsersInfBase{};
  bank = BankRecord{};
  if (!file_.ok() || k < 0) return false;
  uint64_t start = user_record_offset(header_, k);
  std::array<uint8_t, UsersInfBase::size> base_bytes{};
  BankBytes bank_bytes{};
  if (!file_.read_at(start, base_bytes) ||
      !file_.read_at(start + door_app_.app_offset, bank_bytes))
    return false;
  base_part = load_users_inf_base(base_bytes);
  bank = load_bank_record(bank_bytes);
  current_ = k;
  return true;
}

WriteBack UsersInf::write_current() {
  if (!file_.ok() || current_ < 0) return {};
  const uint64_t start = user_record_offset(header_, current_);
  const uint64_t at = start + door_app_.app_offset;
  // The name in messages stops at the first NUL in the field and loses trailing spaces.
  const std::string name(base_part.user_name.data(),
                         strnlen(base_part.user_name.data(), base_part.user_name.size()));
  const std::string what = "Cannot write the bank record of " +
                           name.substr(0, name.find_last_not_of(' ') + 1) + " (record " +
                           std::to_string(current_ + 1) + ") to USERS.INF";
  // The bank record in the file now is what a failed write puts back.
  std::array<uint8_t, UsersInfBase::size> base_bytes{};
  BankBytes old_bytes{};
  // Cleared so a read that fails only by reaching the file's end can be told apart from a system
  // error.
  errno = 0;
  if (!file_.read_at(start, base_bytes) || !file_.read_at(at, old_bytes)) {
    const std::string why = errno != 0 ? std::strerror(errno) : "the file ends inside it";
    return {false, {what, path_ + ": reading the record before writing it: " + why,
                    "Nothing was written; the record stays on screen as it is"}, std::nullopt};
  }
  const BankRecord before = load_bank_record(old_bytes);
  const BankBytes bytes = store_bank_record(bank);
  if (file_.write_at(at, bytes)) {
    // On success, base_part takes the bytes just read, and `before` goes back to the caller.
    base_part = load_users_inf_base(base_bytes);
    return {true, {}, before};
  }
  std::vector<std::string> lines = {what, path_ + ": writing: " + std::strerror(errno)};
  // Writes the old bytes back to undo a partial write. `before` is returned on both failure paths,
  // since it was read.
  if (file_.write_at(at, old_bytes)) {
    lines.push_back("USERS.INF is as it was; the record stays on screen as it is");
  } else {
    lines.push_back(path_ + ": putting the old bank record back: " + std::strerror(errno));
    lines.push_back("Part of the new bank record may be in USERS.INF");
  }
  return {false, lines, before};
}

}  // namespace valtren
