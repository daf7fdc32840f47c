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
#include <optional>
#include <string>
#include <vector>

#include "records/bank_record.h"
#include "records/config_record.h"
#include "records/host_file_builders.h"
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

  pcboard_sys::Image pcboard{};
  users_sys_header::Image header{};
  users_sys_record::Image record{};
  std::vector<uint8_t> variable;  // the variable block as the header sizes it
  BankRecord bank;
  bool write_bank = true;         // false: USERS.SYS ends after the variable block
  ConfigRecord config;
  std::vector<std::string> valtext;  // lines without their CR LF
  std::vector<std::pair<std::string, std::string>> display_files{{"WELCOME", "Hello @FIRST@\r\n"}};

  DoorBoard() {
    std::filesystem::create_directories(host);
    std::filesystem::create_directories(door);
    PcboardSysValues call;
    call.page_bell = true;
    call.caller_alarm = false;
    call.port_speed = "9600";
    call.connect_speed = "9600";
    call.first_name = "JOHN";
    call.daily_allowance = 100;
    call.full_name = "JOHN DOE";
    call.minutes_left = 60;
    call.node_number = 1;
    call.port_digit = '1';
    pcboard = make_pcboard_sys(call);
    header = make_users_sys_header({});
    UserRecordValues user;
    user.name = "JOHN DOE";
    user.city = "SPRINGFIELD";
    user.security_level = 10;
    record = make_user_record(user);
    config.security_levels[0] = 10;
    config.max_minutes_per_day[0] = 60;
    config.max_minutes_to_store[0] = 100;
    config.max_bytes_per_day[0] = 100000;
    config.max_bytes_to_store[0] = 500000;
    for (int k = 1; k <= 53; ++k) valtext.push_back(default_prompt_line(k));
  }

  // Any other field by its name: store(pcboard, pcboard_sys::..., ...).
  void set_minutes_left(int16_t m) { store(pcboard, pcboard_sys::minutes_left, m); }
  void set_allowance(int16_t k) { store(pcboard, pcboard_sys::daily_allowance, k); }
  void set_local() { store(pcboard, pcboard_sys::connect_speed, "Local"); }
  void set_level(int16_t level) { store(record, users_sys_record::security_level, level); }
  void set_downloaded_today(int32_t bytes) {
    store(record, users_sys_record::bytes_downloaded_today, bytes);
  }
  // 4 x entries + blocks x size bytes of variable block, filled with a pattern.
  void set_variable_block(uint16_t entries, uint16_t blocks, uint16_t size) {
    store(header, users_sys_header::entry_count, entries);
    store(header, users_sys_header::block_count, blocks);
    store(header, users_sys_header::block_size, size);
    variable.assign(4u * entries + uint32_t(blocks) * size, 0);
    for (std::size_t i = 0; i < variable.size(); ++i) variable[i] = uint8_t(0xA0 + i);
  }

  std::filesystem::path pcboard_path() const { return host / "PCBOARD.SYS"; }
  std::filesystem::path users_path() const { return host / "USERS.SYS"; }
  std::size_t bank_offset() const {
    return users_sys_header::size + users_sys_record::size + variable.size();
  }

  void write() const {
    write_all(pcboard_path(), std::vector<uint8_t>(pcboard.begin(), pcboard.end()));
    write_all(users_path(), make_users_sys(header, record, variable,
                                           write_bank ? std::optional(bank) : std::nullopt));
    ConfigBytes c = store_config_record(config);
    write_all(door / "VALTREN.CFG", std::vector<uint8_t>(c.begin(), c.end()));
    std::string text;
    for (const auto& line : valtext) text += line + "\r\n";
    write_all(door / "VALTEXT", text);
    for (const auto& [name, body] : display_files) write_all(door / name, body);
  }

  std::vector<uint8_t> pcboard_now() const { return read_all(pcboard_path()); }
  std::vector<uint8_t> users_now() const { return read_all(users_path()); }
  // The fixed user record as USERS.SYS holds it now (empty when cut short).
  std::vector<uint8_t> record_now() const {
    auto u = users_now();
    if (u.size() < users_sys_header::size + users_sys_record::size) return {};
    auto from = u.begin() + static_cast<std::ptrdiff_t>(users_sys_header::size);
    return std::vector<uint8_t>(from, from + static_cast<std::ptrdiff_t>(users_sys_record::size));
  }
  BankRecord bank_now() const {
    auto u = users_now();
    BankBytes b{};
    if (u.size() >= bank_offset() + b.size()) std::memcpy(b.data(), u.data() + bank_offset(), b.size());
    return load_bank_record(b);
  }
  int16_t minute_adjust_now() const { return load(pcboard_now(), pcboard_sys::minute_adjustment); }
  int32_t downloaded_today_now() const {
    return load(record_now(), users_sys_record::bytes_downloaded_today);
  }
};

}  // namespace valtren::testing
