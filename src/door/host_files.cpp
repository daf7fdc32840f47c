// Reading and writing PCBOARD.SYS and USERS.SYS: images read once, written
// back whole and in place, so no byte the door does not own ever changes
// and no file changes its length.
#include "door/host_files.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "door/caller_output.h"
#include "door/door_port.h"
#include "door/door_state.h"
#include "door/host_writes.h"
#include "door/main_menu.h"
#include "door/status_lines.h"
#include "platform/clock.h"
#include "platform/open_file.h"
#include "records/little_endian.h"

namespace valtren {
namespace {

constexpr std::size_t header_size = 40, record_size = 218;

// A zero-terminated text of a fixed field (the whole field when no zero).
std::string field_text(std::span<const uint8_t> image, int at, int size) {
  const char* p = reinterpret_cast<const char*>(image.data()) + at;
  return std::string(p, strnlen(p, static_cast<std::size_t>(size)));
}

// The text back into its field, the rest of the field cleared: a shorter
// text must not leave the tail of the old one (a password's) in the file.
void put_field_text(std::span<uint8_t> image, int at, int size, const std::string& text) {
  std::size_t width = static_cast<std::size_t>(size);
  std::size_t n = std::min(text.size(), width);
  std::memcpy(image.data() + at, text.data(), n);
  std::memset(image.data() + at + n, 0, width - n);
}

// A blank-padded PCBOARD.SYS text, cut at a zero byte and trailing blanks.
std::string padded_text(std::span<const uint8_t> image, int at, int size) {
  std::string s = field_text(image, at, size);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void take_user_fields(DoorState& state) {
  using namespace users_offsets;
  std::span<const uint8_t> r(state.users_record);
  UserFields& u = state.user;
  u.name = field_text(r, name, 26);
  u.city = field_text(r, city, 25);
  u.password = field_text(r, password, 13);
  u.business_phone = field_text(r, business_phone, 14);
  u.home_phone = field_text(r, home_phone, 14);
  u.user_comment = field_text(r, user_comment, 31);
  u.sysop_comment = field_text(r, sysop_comment, 31);
  u.byte_100 = r[100];
  u.byte_101 = r[101];
  u.byte_109 = r[109];
  u.security_level = le::get_i16(r, security_level);
  u.times_on = le::get_u16(r, times_on);
  u.files_uploaded = le::get_u16(r, files_uploaded);
  u.files_downloaded = le::get_u16(r, files_downloaded);
  u.word_180 = le::get_i16(r, word_180);
  u.expired_security = le::get_i16(r, expired_security);
  u.word_186 = le::get_u16(r, word_186);
  u.total_bytes_downloaded = le::get_i32(r, total_downloaded);
  u.total_bytes_uploaded = le::get_i32(r, total_uploaded);
  u.messages_read = le::get_i32(r, messages_read);
  u.messages_left = le::get_i32(r, messages_left);
}

void put_user_fields(DoorState& state) {
  using namespace users_offsets;
  std::span<uint8_t> r(state.users_record);
  const UserFields& u = state.user;
  put_field_text(r, name, 26, u.name);
  put_field_text(r, city, 25, u.city);
  put_field_text(r, password, 13, u.password);
  put_field_text(r, business_phone, 14, u.business_phone);
  put_field_text(r, home_phone, 14, u.home_phone);
  put_field_text(r, user_comment, 31, u.user_comment);
  put_field_text(r, sysop_comment, 31, u.sysop_comment);
  r[100] = u.byte_100;
  r[101] = u.byte_101;
  r[109] = u.byte_109;
  le::put_i16(r, security_level, u.security_level);
  le::put_u16(r, times_on, u.times_on);
  le::put_u16(r, files_uploaded, u.files_uploaded);
  le::put_u16(r, files_downloaded, u.files_downloaded);
  le::put_i16(r, word_180, u.word_180);
  le::put_i16(r, expired_security, u.expired_security);
  le::put_u16(r, word_186, u.word_186);
  le::put_i32(r, total_downloaded, u.total_bytes_downloaded);
  le::put_i32(r, total_uploaded, u.total_bytes_uploaded);
  le::put_i32(r, messages_read, u.messages_read);
  le::put_i32(r, messages_left, u.messages_left);
}

// The sysop's words for a host file that cannot be opened at start: the
// host's own texts when it is missing, the system's reason otherwise.
void report_unopenable(DoorState& state, const std::string& path, int error,
                       std::initializer_list<std::string_view> missing_texts) {
  if (error == ENOENT) {
    for (std::string_view text : missing_texts) local_notice(state, text);
    return;
  }
  local_notice(state, failure_text({path, "opening for reading and writing", error, true}));
}

RegionWrite region_of(DoorState& state, HostPart part) {
  switch (part) {
    case HostPart::pcboard_sys:
      return {pcboard_sys_path(state), 0, {state.pcboard_sys.begin(), state.pcboard_sys.end()},
              "the call record", false};
    case HostPart::user_record: {
      state.users_header[users_offsets::written_flag] = 1;
      std::vector<uint8_t> bytes(state.users_header.begin(), state.users_header.end());
      bytes.insert(bytes.end(), state.users_record.begin(), state.users_record.end());
      return {users_sys_path(state), 0, std::move(bytes), "the user record", false};
    }
    case HostPart::bank_record: {
      BankBytes bank = store_bank_record(state.bank);
      return {users_sys_path(state), header_size + record_size + variable_block_length(state),
              {bank.begin(), bank.end()}, "the bank record", false};
    }
  }
  return {};
}

// Each failure on the local screen; a missing file in the host's words.
void report_write_failures(DoorState& state, const WriteOutcome& outcome) {
  for (const WriteFailure& failure : outcome.failures) {
    if (failure.at_open && failure.error == ENOENT) {
      if (failure.path == pcboard_sys_path(state)) {
        new_line(state);
        sayf(state, "Couldn't Open [%s] File", failure.path.c_str());
        new_line(state);
      } else {
        local_notice(state, "Couldn't Open [" + failure.path + "] File");
      }
      continue;
    }
    local_notice(state, failure_text(failure));
  }
}

}  // namespace

std::string pcboard_sys_path(const DoorState& state) { return state.host_dir + "PCBOARD.SYS"; }
std::string users_sys_path(const DoorState& state) { return state.host_dir + "USERS.SYS"; }

uint32_t variable_block_length(const DoorState& state) {
  std::span<const uint8_t> h(state.users_header);
  uint16_t entries = le::get_u16(h, users_offsets::entry_count);
  uint16_t blocks = le::get_u16(h, users_offsets::block_count);
  uint16_t size = le::get_u16(h, users_offsets::block_size);
  uint16_t entry_bytes = static_cast<uint16_t>(4u * entries);
  uint16_t block_bytes = static_cast<uint16_t>(uint32_t(blocks) * size);
  return uint32_t(entry_bytes) + block_bytes;
}

void read_host_files(DoorState& state) {
  std::string pcboard = pcboard_sys_path(state);
  {
    OpenFile file = open_dos_file(pcboard, O_RDWR);
    if (!file.ok()) {
      std::string first = "Sysop-> " + pcboard + " file cannot be OPENED or FOUND\n\r";
      report_unopenable(state, pcboard, file.error_code(),
                        {first, "Or the File cannot be opened.  Check your FILES=? in your CONFIG.SYS\r\n"});
      end_call(state, 1);
    }
    file.read_at(0, state.pcboard_sys);
  }
  std::string users = users_sys_path(state);
  {
    OpenFile file = open_dos_file(users, O_RDWR);
    if (!file.ok()) {
      report_unopenable(state, users, file.error_code(),
                        {"Sysop-> " + users + " file cannot be OPENED or FOUND!\n\r"});
      end_call(state, 1);
    }
    file.read_at(0, state.users_header);
    file.read_at(header_size, state.users_record);
  }
  take_user_fields(state);
}

void parse_pcboard_sys(DoorState& state) {
  using namespace pcboard_offsets;
  std::span<const uint8_t> p(state.pcboard_sys);
  if (p[graphics] == 'Y') state.ansi_mode = true;
  // The opening rate as the line settings take it: a blank 5th character
  // is cut, then a blank 4th, each on its own.
  std::string speed(reinterpret_cast<const char*>(p.data()) + port_speed, 5);
  if (speed[4] == ' ') speed.resize(4);
  if (speed[3] == ' ') speed.resize(3);
  state.call.port_speed = speed;
  if (p[connect_speed] == 'L') state.local_mode = true;
  state.call.connect_speed = padded_text(p, connect_speed, 5);
  std::string first = field_text(p, first_name, 15);
  state.call.first_name = first.substr(0, first.find(' '));
  state.call.logon_time = field_text(p, logon_time, 5);
  state.call.full_name = padded_text(p, full_name, 25);
  state.call.node_number = p[node_number];
  state.call.port_digit = static_cast<char>(p[port_digit]);
  state.minutes_left = le::get_i16(p, minutes_left);
  start_time_limit(state);
}

void start_time_limit(DoorState& state) {
  state.time_end = static_cast<int64_t>(state.clock.now()) + int64_t(state.minutes_left) * 60;
}

void read_bank_record(DoorState& state) {
  std::string users = users_sys_path(state);
  bool missing = false;
  {
    OpenFile file = open_dos_file(users, O_RDWR);
    if (!file.ok()) {
      // The second placeholder was never given a value; the file's own name
      // is what the sysop needs there.
      report_unopenable(state, users, file.error_code(),
                        {"Sysop the " + users + " is missing [USERS.SYS]!\r\n",
                         "You need to tell PCBoard\n\r", "to CREATE this file upon Opening This Door"});
          end_call(state, 99);
    }
    file.read_at(0, state.users_header);
    file.read_at(header_size, state.users_record);
    BankBytes bytes{};
    uint64_t at = header_size + record_size + variable_block_length(state);
    if (!file.read_at(at, bytes))
      missing = true;
    else
      state.bank = load_bank_record(bytes);
  }
  if (missing) {
    say(state, "@X0FNotify Sysop That TPA is not installed");
    new_line(state);
    new_line(state);
    return_to_host(state);
  }
  state.today = date_text_of(state.clock.local_now());
  prepare_bank_record(state.bank, state.today);
}

HostImages host_images(const DoorState& state) {
  return {state.pcboard_sys, state.users_header, state.users_record, state.bank};
}

void restore_host_images(DoorState& state, const HostImages& images) {
  state.pcboard_sys = images.pcboard_sys;
  state.users_header = images.users_header;
  state.users_record = images.users_record;
  state.bank = images.bank;
}

bool write_host_parts(DoorState& state, std::initializer_list<HostPart> order) {
  std::vector<RegionWrite> writes;
  for (HostPart part : order) writes.push_back(region_of(state, part));
  WriteOutcome outcome = write_regions(writes);
  report_write_failures(state, outcome);
  return outcome.ok();
}

void say_nothing_changed(DoorState& state) {
  new_line(state);
  say(state, "@X0CSorry, this could not be saved: nothing was changed.");
  new_line(state);
}

bool write_bank_record(DoorState& state) {
  return write_host_parts(state, {HostPart::user_record, HostPart::bank_record});
}

bool write_pcboard_sys(DoorState& state) { return write_host_parts(state, {HostPart::pcboard_sys}); }

void rewrite_pcboard_sys(DoorState& state, const std::array<uint8_t, 128>& before) {
  // In place, never truncated first: a crash or a full disk in the middle
  // must not leave the host an empty file and the call's state lost.
  RegionWrite write = region_of(state, HostPart::pcboard_sys);
  write.may_create = true;
  WriteOutcome outcome = write_regions({&write, 1});
  if (outcome.ok()) return;
  state.pcboard_sys = before;
  // The console's switches mirror the image: take them from it again.
  state.console.values_taken = false;
  take_console_values(state);
  draw_status_lines(state);
  for (const WriteFailure& failure : outcome.failures) local_notice(state, failure_text(failure));
  if (outcome.failures.front().error == ENOENT)
    local_notice(state, "Sysop --> PCBoard.SYS file missing!!\n\n");
  end_call(state, 0);
}

void rewrite_pcboard_sys(DoorState& state) { rewrite_pcboard_sys(state, state.pcboard_sys); }

bool rewrite_users_sys(DoorState& state) {
  HostImages before = host_images(state);
  put_user_fields(state);
  if (write_host_parts(state, {HostPart::user_record})) return true;
  restore_host_images(state, before);
  return false;
}

int16_t daily_allowance(const DoorState& state) {
  return le::get_i16(state.pcboard_sys, pcboard_offsets::daily_allowance);
}
int16_t host_minute_adjust(const DoorState& state) {
  return le::get_i16(state.pcboard_sys, pcboard_offsets::minute_adjust);
}
void set_host_minute_adjust(DoorState& state, int16_t minutes) {
  le::put_i16(state.pcboard_sys, pcboard_offsets::minute_adjust, minutes);
}
bool event_active(const DoorState& state) {
  return state.pcboard_sys[pcboard_offsets::event_active] == '-';
}
bool event_slides(const DoorState& state) {
  return state.pcboard_sys[pcboard_offsets::event_slides] == '-';
}
int32_t bytes_downloaded_today(const DoorState& state) {
  return le::get_i32(state.users_record, users_offsets::bytes_today);
}
void set_bytes_downloaded_today(DoorState& state, int32_t bytes) {
  le::put_i32(state.users_record, users_offsets::bytes_today, bytes);
}
int32_t total_bytes_downloaded(const DoorState& state) {
  return le::get_i32(state.users_record, users_offsets::total_downloaded);
}

}  // namespace valtren
