// A small host board for the users screen's tests, laid out byte by byte:
// PCBOARD.DAT, a host user file, USERS.INF with its TPA directory and the
// PCBNDX name index files, so each test can bend one part of it.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "records/bank_record.h"
#include "records/little_endian.h"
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

  std::size_t records_start() const { return 16 + 34 * apps.size(); }
  std::size_t record_offset(std::size_t k) const { return records_start() + k * record_size; }

  // Every byte of a record that is not the name or a bank record holds a
  // pattern of its user, so stray writes show up.
  std::vector<uint8_t> users_inf_bytes() const {
    std::vector<uint8_t> out(records_start() + names.size() * record_size);
    for (std::size_t i = 0; i < 10; ++i) out[i] = uint8_t(0xE0 + i);
    le::put_u16(out, 10, uint16_t(apps.size()));
    le::put_i32(out, 12, int32_t(record_size));
    for (std::size_t a = 0; a < apps.size(); ++a) {
      std::size_t at = 16 + 34 * a;
      std::memset(out.data() + at, 0x55, 34);
      std::memset(out.data() + at, 0, 30);
      std::memcpy(out.data() + at, apps[a].name.data(), std::min<std::size_t>(apps[a].name.size(), 29));
      le::put_i32(out, at + 30, int32_t(apps[a].offset));
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
      std::size_t at = record_offset(k);
      for (std::size_t i = 0; i < record_size; ++i) out[at + i] = uint8_t(k * 7 + i);
      std::memset(out.data() + at, ' ', 25);
      std::memcpy(out.data() + at, names[k].data(), std::min<std::size_t>(names[k].size(), 25));
      for (const TpaApp& app : apps) {
        std::string upper = app.name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper != "PCB-VALTREN" || app.offset + 55 > record_size) continue;
        BankBytes bytes = store_bank_record(banks[k]);
        std::memcpy(out.data() + at + app.offset, bytes.data(), bytes.size());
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
        padded.resize(25, ' ');
        entries.emplace_back(padded, uint16_t(k + 1));
      }
    std::sort(entries.begin(), entries.end());
    return index_entries(entries);
  }

  static std::vector<uint8_t> index_entries(
      const std::vector<std::pair<std::string, uint16_t>>& entries) {
    std::vector<uint8_t> out(entries.size() * 27);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      le::put_u16(out, i * 27, entries[i].second);
      std::string padded = entries[i].first;
      padded.resize(25, ' ');
      std::memcpy(out.data() + i * 27 + 2, padded.data(), 25);
    }
    return out;
  }
};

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
