// A small board for the door's tests, laid out byte by byte: the host's
// PCBOARD.SYS and USERS.SYS in <dir>/host, VALTREN.CFG, VALTEXT and display
// files in <dir>/door. Each test bends the field it is about, then write().
//
// Defaults: a remote caller JOHN DOE, level 10, 60 minutes left, colour on,
// daily allowance 100 K, nothing downloaded; level 10 is row 0 with 60
// minutes a day, 100 minutes to store, 100000 bytes a day, 500000 bytes to
// store. VALTEXT line k reads "[Lkk]" (figure lines add their macro).
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "records/bank_record.h"
#include "records/config_record.h"
#include "records/little_endian.h"
#include "temp_dir.h"

namespace valtren::testing {

inline std::vector<uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_all(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void write_all(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  write_all(p, std::string(bytes.begin(), bytes.end()));
}

inline std::string default_prompt_line(int k) {
  char tag[8];
  std::snprintf(tag, sizeof tag, "[L%02d]", k);
  std::string line = tag;
  switch (k) {
    case 34: line += " stored @MINDEP@"; break;
    case 39: line += " avail @MINAVAIL@"; break;
    case 44: line += " avail @BYTESAVAIL@"; break;
    case 45: line += " withdrawn @BYTESWD@"; break;
    case 49: line += " room @BYTESAVAIL@"; break;
    case 50: line += " stored @BYTESDEP@"; break;
    default: break;
  }
  return line;
}

struct DoorBoard {
  TempDir dir;
  std::filesystem::path host = dir / "host";
  std::filesystem::path door = dir / "door";

  std::array<uint8_t, 128> pcboard{};
  std::array<uint8_t, 40> header{};
  std::array<uint8_t, 218> record{};
  std::vector<uint8_t> variable;  // the variable block as the header sizes it
  BankRecord bank;
  bool write_bank = true;         // false: USERS.SYS ends after the variable block
  ConfigRecord config;
  std::vector<std::string> valtext;  // lines without their CR LF
  std::vector<std::pair<std::string, std::string>> display_files{{"WELCOME", "Hello @FIRST@\r\n"}};

  DoorBoard() {
    std::filesystem::create_directories(host);
    std::filesystem::create_directories(door);
    pcboard.fill(' ');
    put_text(4, "-1");
    put_text(6, " 0");
    pcboard[11] = 'Y';
    put_text(13, "9600 ");
    put_text(18, "9600 ");
    put_text(25, "JOHN");
    put_text(56, "20:15");
    set_allowance(100);
    le::put_i16(pcboard, 78, 0);
    std::memset(pcboard.data() + 80, 0, 4);
    put_text(84, "JOHN DOE");
    set_minutes_left(60);
    pcboard[111] = 1;
    put_text(112, "04:00");
    put_text(117, " 0");
    put_text(119, " 0");
    pcboard[125] = '1';
    std::memcpy(record.data(), "JOHN DOE", 8);
    std::memcpy(record.data() + 26, "SPRINGFIELD", 11);
    set_level(10);
    config.security_levels[0] = 10;
    config.max_minutes_per_day[0] = 60;
    config.max_minutes_to_store[0] = 100;
    config.max_bytes_per_day[0] = 100000;
    config.max_bytes_to_store[0] = 500000;
    for (int k = 1; k <= 53; ++k) valtext.push_back(default_prompt_line(k));
  }

  void put_text(int at, const std::string& s) { std::memcpy(pcboard.data() + at, s.data(), s.size()); }
  void set_minutes_left(int16_t m) { le::put_i16(pcboard, 109, m); }
  void set_allowance(int16_t k) { le::put_i16(pcboard, 63, k); }
  void set_local() { put_text(18, "Local"); }
  void set_level(int16_t level) { le::put_i16(record, 105, level); }
  void set_downloaded_today(int32_t bytes) { le::put_i32(record, 114, bytes); }
  // 4 x entries + blocks x size bytes of variable block, filled with a pattern.
  void set_variable_block(uint16_t entries, uint16_t blocks, uint16_t size) {
    le::put_u16(header, 8, entries);
    le::put_u16(header, 10, blocks);
    le::put_u16(header, 12, size);
    variable.assign(4u * entries + uint32_t(blocks) * size, 0);
    for (std::size_t i = 0; i < variable.size(); ++i) variable[i] = uint8_t(0xA0 + i);
  }

  std::filesystem::path pcboard_path() const { return host / "PCBOARD.SYS"; }
  std::filesystem::path users_path() const { return host / "USERS.SYS"; }
  std::size_t bank_offset() const { return 40 + 218 + variable.size(); }

  void write() const {
    write_all(pcboard_path(), std::vector<uint8_t>(pcboard.begin(), pcboard.end()));
    std::vector<uint8_t> users(header.begin(), header.end());
    users.insert(users.end(), record.begin(), record.end());
    users.insert(users.end(), variable.begin(), variable.end());
    if (write_bank) {
      BankBytes b = store_bank_record(bank);
      users.insert(users.end(), b.begin(), b.end());
    }
    write_all(users_path(), users);
    ConfigBytes c = store_config_record(config);
    write_all(door / "VALTREN.CFG", std::vector<uint8_t>(c.begin(), c.end()));
    std::string text;
    for (const auto& line : valtext) text += line + "\r\n";
    write_all(door / "VALTEXT", text);
    for (const auto& [name, body] : display_files) write_all(door / name, body);
  }

  std::vector<uint8_t> pcboard_now() const { return read_all(pcboard_path()); }
  std::vector<uint8_t> users_now() const { return read_all(users_path()); }
  BankRecord bank_now() const {
    auto u = users_now();
    BankBytes b{};
    if (u.size() >= bank_offset() + b.size()) std::memcpy(b.data(), u.data() + bank_offset(), b.size());
    return load_bank_record(b);
  }
  int16_t minute_adjust_now() const { return le::get_i16(pcboard_now(), 78); }
  int32_t downloaded_today_now() const { return le::get_i32(users_now(), 40 + 114); }
};

}  // namespace valtren::testing
