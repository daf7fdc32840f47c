// Reading and writing PCBOARD.SYS and USERS.SYS: images read once, written
// back whole and in place, so no byte the door does not own ever changes
// and no file changes its length.
#include "door/host_files.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "door/call_devices.h"
#include "door/call_end.h"
#include "door/call_exits.h"
#include "door/call_figures.h"
#include "door/call_guards.h"
#include "door/caller_output.h"
#include "door/host_images.h"
#include "door/host_writes.h"
#include "door/local_screen.h"
#include "door/transaction_log.h"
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

void take_user_fields(HostImages& host) {
  using namespace users_offsets;
  std::span<const uint8_t> r(host.users_record);
  UserFields& u = host.user;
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

void put_user_fields(HostImages& host) {
  using namespace users_offsets;
  std::span<uint8_t> r(host.users_record);
  const UserFields& u = host.user;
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
void report_unopenable(CallDevices& io, const std::string& path, int error,
                       std::initializer_list<std::string_view> missing_texts) {
  if (error == ENOENT) {
    for (std::string_view text : missing_texts) local_notice(io, text);
    return;
  }
  local_notice(io, failure_text({path, "opening for reading and writing", error, true}));
}

RegionWrite region_of(HostImages& host, const BankRecord& bank_record, HostPart part) {
  switch (part) {
    case HostPart::pcboard_sys:
      return {pcboard_sys_path(host), 0, {host.pcboard_sys.begin(), host.pcboard_sys.end()},
              "the call record", false};
    case HostPart::user_record: {
      host.users_header[users_offsets::written_flag] = 1;
      std::vector<uint8_t> bytes(host.users_header.begin(), host.users_header.end());
      bytes.insert(bytes.end(), host.users_record.begin(), host.users_record.end());
      return {users_sys_path(host), 0, std::move(bytes), "the user record", false};
    }
    case HostPart::bank_record: {
      BankBytes bank = store_bank_record(bank_record);
      return {users_sys_path(host), header_size + record_size + variable_block_length(host),
              {bank.begin(), bank.end()}, "the bank record", false};
    }
  }
  return {};
}

// Each failure on the local screen; a missing file in the host's words.
void report_write_failures(CallDevices& io, CallFigures& figures, const HostImages& host,
                           const WriteOutcome& outcome) {
  for (const WriteFailure& failure : outcome.failures) {
    if (failure.at_open && failure.error == ENOENT) {
      if (failure.path == pcboard_sys_path(host)) {
        log_notice(io, failure_text(failure));
        new_line(io, figures);
        sayf(io, "Couldn't Open [%s] File", failure.path.c_str());
        new_line(io, figures);
      } else {
        local_notice(io, "Couldn't Open [" + failure.path + "] File");
      }
      continue;
    }
    local_notice(io, failure_text(failure));
  }
}

}  // namespace

std::string pcboard_sys_path(const HostImages& host) { return host.host_dir + "PCBOARD.SYS"; }
std::string users_sys_path(const HostImages& host) { return host.host_dir + "USERS.SYS"; }

uint32_t variable_block_length(const HostImages& host) {
  std::span<const uint8_t> h(host.users_header);
  uint16_t entries = le::get_u16(h, users_offsets::entry_count);
  uint16_t blocks = le::get_u16(h, users_offsets::block_count);
  uint16_t size = le::get_u16(h, users_offsets::block_size);
  uint16_t entry_bytes = static_cast<uint16_t>(4u * entries);
  uint16_t block_bytes = static_cast<uint16_t>(uint32_t(blocks) * size);
  return uint32_t(entry_bytes) + block_bytes;
}

void read_host_files(CallDevices& io, HostImages& host) {
  std::string pcboard = pcboard_sys_path(host);
  {
    OpenFile file = open_dos_file(pcboard, O_RDWR);
    if (!file.ok()) {
      std::string first = "Sysop-> " + pcboard + " file cannot be OPENED or FOUND\n\r";
      report_unopenable(io, pcboard, file.error_code(),
                        {first, "Or the File cannot be opened.  Check your FILES=? in your CONFIG.SYS\r\n"});
      end_call(io, 1);
    }
    file.read_at(0, host.pcboard_sys);
  }
  std::string users = users_sys_path(host);
  {
    OpenFile file = open_dos_file(users, O_RDWR);
    if (!file.ok()) {
      report_unopenable(io, users, file.error_code(),
                        {"Sysop-> " + users + " file cannot be OPENED or FOUND!\n\r"});
      end_call(io, 1);
    }
    file.read_at(0, host.users_header);
    file.read_at(header_size, host.users_record);
  }
  take_user_fields(host);
}

void parse_pcboard_sys(CallDevices& io, HostImages& host, CallFigures& figures) {
  using namespace pcboard_offsets;
  std::span<const uint8_t> p(host.pcboard_sys);
  if (p[graphics] == 'Y') io.ansi_mode = true;
  // The opening rate as the line settings take it: a blank 5th character
  // is cut, then a blank 4th, each on its own.
  std::string speed(reinterpret_cast<const char*>(p.data()) + port_speed, 5);
  if (speed[4] == ' ') speed.resize(4);
  if (speed[3] == ' ') speed.resize(3);
  host.call.port_speed = speed;
  if (p[connect_speed] == 'L') io.local_mode = true;
  host.call.connect_speed = padded_text(p, connect_speed, 5);
  std::string first = field_text(p, first_name, 15);
  host.call.first_name = first.substr(0, first.find(' '));
  host.call.logon_time = field_text(p, logon_time, 5);
  host.call.full_name = padded_text(p, full_name, 25);
  host.call.node_number = p[node_number];
  host.call.port_digit = static_cast<char>(p[port_digit]);
  figures.minutes_left = le::get_i16(p, minutes_left);
  start_time_limit(figures, io.clock.now());
}

void start_time_limit(CallFigures& figures, int64_t now) {
  figures.time_end = now + int64_t(figures.minutes_left) * 60;
}

void read_bank_record(CallDevices& io, HostImages& host, CallFigures& figures) {
  std::string users = users_sys_path(host);
  bool missing = false;
  {
    OpenFile file = open_dos_file(users, O_RDWR);
    if (!file.ok()) {
      // The second placeholder was never given a value; the file's own name
      // is what the sysop needs there.
      report_unopenable(io, users, file.error_code(),
                        {"Sysop the " + users + " is missing [USERS.SYS]!\r\n",
                         "You need to tell PCBoard\n\r", "to CREATE this file upon Opening This Door"});
      end_call(io, 99);
    }
    file.read_at(0, host.users_header);
    file.read_at(header_size, host.users_record);
    BankBytes bytes{};
    uint64_t at = header_size + record_size + variable_block_length(host);
    if (!file.read_at(at, bytes))
      missing = true;
    else
      figures.bank = load_bank_record(bytes);
  }
  if (missing) {
    log_ending(io, "no bank record in " + users + " (TPA not installed)");
    say(io, "@X0FNotify Sysop That TPA is not installed");
    new_line(io, figures);
    new_line(io, figures);
    return_to_host(io, figures);
  }
  figures.today = date_text_of(io.clock.local_now());
  prepare_bank_record(figures.bank, figures.today);
}

bool write_host_parts(CallDevices& io, CallFigures& figures, HostImages& host,
                      std::initializer_list<HostPart> order) {
  std::vector<RegionWrite> writes;
  for (HostPart part : order) writes.push_back(region_of(host, figures.bank, part));
  WriteOutcome outcome = write_regions(writes);
  report_write_failures(io, figures, host, outcome);
  return outcome.ok();
}

void say_nothing_changed(CallDevices& io, CallFigures& figures) {
  new_line(io, figures);
  say(io, "@X0CSorry, this could not be saved: nothing was changed.");
  new_line(io, figures);
}

bool write_bank_record(CallDevices& io, CallFigures& figures, HostImages& host) {
  return write_host_parts(io, figures, host, {HostPart::user_record, HostPart::bank_record});
}

bool write_pcboard_sys(CallDevices& io, CallFigures& figures, HostImages& host) {
  return write_host_parts(io, figures, host, {HostPart::pcboard_sys});
}

WriteOutcome write_pcboard_sys_creating(HostImages& host) {
  // In place, never truncated first: a crash or a full disk in the middle
  // must not leave the host an empty file and the call's state lost.
  RegionWrite write = region_of(host, BankRecord{}, HostPart::pcboard_sys);
  write.may_create = true;
  return write_regions({&write, 1});
}

bool rewrite_users_sys(CallDevices& io, CallFigures& figures, HostImages& host) {
  const auto header = host.users_header;
  const auto record = host.users_record;
  put_user_fields(host);
  if (write_host_parts(io, figures, host, {HostPart::user_record})) return true;
  host.users_header = header;
  host.users_record = record;
  return false;
}

int16_t daily_allowance(const HostImages& host) {
  return le::get_i16(host.pcboard_sys, pcboard_offsets::daily_allowance);
}
int16_t host_minute_adjust(const HostImages& host) {
  return le::get_i16(host.pcboard_sys, pcboard_offsets::minute_adjust);
}
void set_host_minute_adjust(HostImages& host, int16_t minutes) {
  le::put_i16(host.pcboard_sys, pcboard_offsets::minute_adjust, minutes);
}
bool event_active(const HostImages& host) {
  return host.pcboard_sys[pcboard_offsets::event_active] == '-';
}
bool event_slides(const HostImages& host) {
  return host.pcboard_sys[pcboard_offsets::event_slides] == '-';
}
int32_t bytes_downloaded_today(const HostImages& host) {
  return le::get_i32(host.users_record, users_offsets::bytes_today);
}
void set_bytes_downloaded_today(HostImages& host, int32_t bytes) {
  le::put_i32(host.users_record, users_offsets::bytes_today, bytes);
}
int32_t total_bytes_downloaded(const HostImages& host) {
  return le::get_i32(host.users_record, users_offsets::total_downloaded);
}

int32_t bytes_left_today(const HostImages& host) {
  int32_t allowance = static_cast<int32_t>(static_cast<uint32_t>(daily_allowance(host)) * 1024u);
  return static_cast<int32_t>(static_cast<uint32_t>(allowance) -
                              static_cast<uint32_t>(bytes_downloaded_today(host)));
}

std::string_view opening_rate_field(const HostImages& host) {
  return {reinterpret_cast<const char*>(host.pcboard_sys.data()) + pcboard_offsets::port_speed, 5};
}

}  // namespace valtren
