// A small host board for the users screen's tests, laid out byte by byte:
// PCBOARD.DAT, a host user file, USERS.INF with its TPA directory and the
// PCBNDX name index files, so each test can bend one part of it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "records/bank_record.h"
#include "records/ascii_case.h"
#include "records/host_file_builders.h"
#include "temp_dir.h"

namespace valtren::testing {

struct TpaApp {
  std::string name;
  uint32_t offset = 0;
};

struct TestBoard {
  std::vector<TpaApp> apps{{"PCB-OTHER", 40}, {"PCB-VALTREN", 60}};
  uint32_t record_size = 130;
  std::vector<std::string> names;   // one per user, in record order
  std::vector<BankRecord> banks;    // one per user

  // `count` users named "USER 0001" ... with balances of k minutes and
  // 1000 x k bytes (k from 1), so each record tells which user it is.
  static TestBoard with_users(int count) {
    TestBoard b;
    for (int k = 1; k <= count; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "USER %04d", k);
      b.names.push_back(name);
      BankRecord bank;
      bank.time_balance = int16_t(k);
      bank.bytes_balance = 1000 * k;
      bank.date_time_stored = {'0', '3', '-', '1', '5', '-', '9', '3', 0};
      b.banks.push_back(bank);
    }
    return b;
  }

  std::size_t record_offset(std::size_t k) const {
    return users_inf_record_offset(apps.size(), record_size, k);
  }
  // Where user k's bank record lies: at the last "PCB-VALTREN" entry's offset.
  std::size_t bank_offset(std::size_t k) const {
    std::size_t at = 0;
    for (const TpaApp& app : apps)
      if (same_ignoring_case(app.name, "PCB-VALTREN")) at = app.offset;
    return record_offset(k) + at;
  }

  // Every byte of a record that is not the name or a bank record holds a
  // pattern of its user, so stray writes show up; so do the header's fields
  // the manager does not read.
  std::vector<uint8_t> users_inf_bytes() const {
    std::vector<uint8_t> out(record_offset(names.size()));
    store(out, users_inf_header::version, 0xE1E0);
    store(out, users_inf_header::extra_conferences, 0xE3E2);
    store(out, users_inf_header::base_size, 0xE5E4);
    store(out, users_inf_header::conference_record_size, 0xE9E8E7E6);
    store(out, users_inf_header::app_count, uint16_t(apps.size()));
    store(out, users_inf_header::record_size, record_size);
    for (std::size_t a = 0; a < apps.size(); ++a) {
      TpaEntryValues entry;
      entry.app_name = apps[a].name;
      entry.app_offset = apps[a].offset;
      entry.app_version = 0;
      const auto bytes = make_tpa_entry(entry);
      std::copy(bytes.begin(), bytes.end(), out.begin() + long(tpa_entry_offset(a)));
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::span<uint8_t> record = std::span(out).subspan(record_offset(k), record_size);
      for (std::size_t i = 0; i < record_size; ++i) record[i] = uint8_t(k * 7 + i);
      store(record, users_inf_base::user_name, names[k]);
      for (const TpaApp& app : apps) {
        if (!same_ignoring_case(app.name, "PCB-VALTREN") || app.offset + BankRecord::size > record_size)
          continue;
        BankBytes bytes = store_bank_record(banks[k]);
        std::copy(bytes.begin(), bytes.end(), record.begin() + long(app.offset));
      }
    }
    return out;
  }

  // Index entries of every user whose name starts with `letter`, sorted.
  std::vector<uint8_t> index_bytes(char letter) const {
    std::vector<std::pair<std::string, uint16_t>> entries;
    for (std::size_t k = 0; k < names.size(); ++k)
      if (!names[k].empty() && names[k][0] == letter) {
        std::string padded = names[k];
        padded.resize(pcbndx::index_name.width, ' ');
        entries.emplace_back(padded, uint16_t(k + 1));
      }
    std::sort(entries.begin(), entries.end());
    return index_entries(entries);
  }

  static std::vector<uint8_t> index_entries(
      const std::vector<std::pair<std::string, uint16_t>>& entries) {
    std::vector<uint8_t> out;
    for (const auto& [name, record] : entries) {
      const auto entry = make_index_entry(record, name);
      out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
  }
};

// Where user k's door bank record lies in a USERS.INF, worked out from the
// file's own header and directory (the last "PCB-VALTREN" entry, as the
// manager takes it); 0 when the file has no such entry.
inline uint64_t door_bank_offset(const std::vector<uint8_t>& inf, int64_t k) {
  const uint16_t apps = load(inf, users_inf_header::app_count);
  const uint32_t record_size = load(inf, users_inf_header::record_size);
  std::optional<uint32_t> app_offset;
  for (uint16_t a = 0; a < apps; ++a) {
    const auto entry = std::span(inf).subspan(tpa_entry_offset(a), tpa_entry::size);
    if (same_ignoring_case(load(entry, tpa_entry::app_name), "PCB-VALTREN"))
      app_offset = load(entry, tpa_entry::app_offset);
  }
  if (!app_offset) return 0;
  return users_inf_record_offset(apps, record_size, uint64_t(k)) + *app_offset;
}

// A name-index entry as the tests look at it: the name without its padding.
struct IndexedName {
  std::string name;
  uint16_t record = 0;
};

inline std::size_t index_entry_count(const std::vector<uint8_t>& index) {
  return index.size() / pcbndx::size;
}

inline IndexedName index_entry_at(const std::vector<uint8_t>& index, std::size_t i) {
  const auto entry = std::span(index).subspan(pcbndx::entry_offset(i), pcbndx::size);
  std::string name = load(entry, pcbndx::index_name);
  name.erase(name.find_last_not_of(' ') + 1);
  return {name, load(entry, pcbndx::record_number)};
}

// PCBOARD.DAT text (CR LF lines, as the host writes it) with the index
// directory on line 28, the host user file on 29 and USERS.INF on 180.
inline std::string pcboard_dat_text(const std::string& index_dir, const std::string& user_file,
                                    const std::string& users_inf, int line_count = 200) {
  std::string text;
  for (int line = 1; line <= line_count; ++line) {
    if (line == 28)
      text += index_dir;
    else if (line == 29)
      text += user_file;
    else if (line == 180)
      text += users_inf;
    else
      text += "value " + std::to_string(line);
    text += "\r\n";
  }
  return text;
}

// Writes the whole board under `dir` with Linux paths in PCBOARD.DAT;
// returns the host directory as pcboard_dir wants it (with its separator).
inline std::string write_test_board(const std::filesystem::path& dir, const TestBoard& board) {
  std::string host = (dir / "host").string() + "/";
  write_file(dir / "host" / "PCBOARD.DAT",
             pcboard_dat_text(host + "index/", host + "USERS", host + "USERS.INF"));
  write_file(dir / "host" / "USERS", std::string(board.names.size() * 400, 'u'));
  write_file(dir / "host" / "USERS.INF", board.users_inf_bytes());
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    auto bytes = board.index_bytes(letter);
    if (!bytes.empty())
      write_file(dir / "host" / "index" / (std::string("PCBNDX.") + letter), bytes);
  }
  return host;
}

}  // namespace valtren::testing
