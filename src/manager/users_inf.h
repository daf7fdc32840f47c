// USERS.INF as the users screen reads and writes it: the header, the TPA
// directory of installed applications, and each user's record with the
// door's 55-byte bank record at the "PCB-VALTREN" entry's offset. The layout
// is records/users_inf_layout.h.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/open_file.h"
#include "records/bank_record.h"
#include "records/users_inf_layout.h"

namespace valtren {

struct UsersInfHeader {
  static constexpr std::size_t size = users_inf_header::size;
  uint16_t app_count = 0;
  uint32_t record_size = 0;
};

struct TpaEntry {
  static constexpr std::size_t size = tpa_entry::size;
  std::string app_name;  // up to the first NUL
  uint32_t app_offset = 0;
};

// The first 33 bytes of every user record; only the name is used.
struct UsersInfBase {
  static constexpr std::size_t size = users_inf_base::size;
  std::array<char, users_inf_base::user_name.width> user_name{};
  std::array<uint8_t, size - users_inf_base::user_name.width> rest{};
};

// The door's application name in the TPA directory, matched ignoring case.
inline constexpr std::string_view door_app_name = "PCB-VALTREN";

UsersInfHeader load_users_inf_header(std::span<const uint8_t, UsersInfHeader::size> bytes);
TpaEntry load_tpa_entry(std::span<const uint8_t, TpaEntry::size> bytes);
UsersInfBase load_users_inf_base(std::span<const uint8_t, UsersInfBase::size> bytes);

// The entry named "PCB-VALTREN" in any case; the last one when several are.
std::optional<TpaEntry> find_door_entry(std::span<const TpaEntry> entries);

// Where user record `k` (from 0) starts in the file.
uint64_t user_record_offset(const UsersInfHeader& header, int64_t k);

// Why this layout cannot hold every user's bank record, as lines for the
// sysop; empty when it can. Writing into a record whose bank record lies
// outside it (or past the file's end) would damage the neighbouring data.
std::vector<std::string> users_inf_layout_problem(const UsersInfHeader& header,
                                                  const TpaEntry& door_app,
                                                  uint64_t file_length, int64_t user_count);

// What UsersInf::write_current() did: wrote the bank record, found no
// record to write (the last read failed), or failed with the lines to show
// the sysop (the file, the step and the system's reason).
struct WriteBack {
  bool written = false;
  std::vector<std::string> failure;
  // The bank record the file held before the write, once it was read.
  std::optional<BankRecord> before;

  explicit operator bool() const { return written; }
};

// USERS.INF held open for update while the users screen runs. The record in
// memory is the last one read; write_current() puts its bank record back
// into that same record, and writes nothing when the last read failed.
class UsersInf {
public:
  UsersInf() = default;
  UsersInf(const UsersInf&) = delete;
  UsersInf& operator=(const UsersInf&) = delete;
  ~UsersInf();

  // Opens the file named by `dos_path`, reads the header and the TPA
  // directory, finds the door's entry and checks that all `user_count`
  // records can hold a bank record. On failure: the lines to show the sysop.
  std::vector<std::string> open(std::string_view dos_path, int64_t user_count);
  // Closes the file; the lines to show the sysop when closing reports an
  // error of an earlier write, else none.
  std::vector<std::string> close();

  const UsersInfHeader& header() const { return header_; }
  const TpaEntry& door_app() const { return door_app_; }

  // Makes record `k` the record in memory. On failure the record in memory
  // is blank and no record is current, so nothing will be written.
  bool read_record(int64_t k);
  // Reads the current record's base part again, then writes `bank` at the
  // door's offset inside it, whole or not at all: when the write fails, the
  // bank record that was there is written back. Nothing is written when no
  // record is current. `bank` and `base_part` keep their values on failure.
  WriteBack write_current();

  // The index of the record in memory, or -1 when the last read failed.
  int64_t current_record() const { return current_; }
  UsersInfBase base_part;
  BankRecord bank;

private:
  std::string path_;  // as resolved, for messages
  OpenFile file_;
  UsersInfHeader header_;
  TpaEntry door_app_;
  int64_t current_ = -1;
};

}  // namespace valtren
