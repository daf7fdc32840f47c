// Reading and writing PCBOARD.SYS and USERS.SYS: images read once, written
// back whole and in place, so no byte the door does not own ever changes
// and no file changes its length.
#include "door/host_files.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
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
#include "records/users_sys.h"

namespace valtren {
namespace {

// A PCBOARD.SYS text as the host pads it: cut at a zero byte, should one
// be there, and then at its trailing blanks.
std::string up_to_zero(std::string text) { return text.substr(0, text.find('\0')); }
std::string padded_text(std::span<const uint8_t> image, BlankText field) {
  // Cutting at the zero first lets the blanks before it go too: "JOHN \0xx" becomes "JOHN " and
  // then "JOHN".
  std::string s = up_to_zero(load(image, field));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Fills the working copies from the fixed-record image, one field per table entry; load_users_sys
// calls it right after the read. put_user_fields is its mirror and must name the same fields: a
// field stored but never loaded would write its default over the file's value.
void take_user_fields(HostImages& host) {
  namespace f = users_sys_record;
  std::span<const uint8_t> r(host.users_record);
  UserFields& u = host.user;
  u.name = load(r, f::name);
  u.city = load(r, f::city);
  u.password = load(r, f::password);
  u.business_phone = load(r, f::business_phone);
  u.home_phone = load(r, f::home_phone);
  u.user_comment = load(r, f::user_comment);
  u.sysop_comment = load(r, f::sysop_comment);
  u.expert_mode = load(r, f::expert_mode);
  u.protocol = load(r, f::protocol);
  u.page_length = load(r, f::page_length);
  u.security_level = load(r, f::security_level);
  u.times_on = load(r, f::times_on);
  u.files_uploaded = load(r, f::files_uploaded);
  u.files_downloaded = load(r, f::files_downloaded);
  u.minutes_on_today = load(r, f::minutes_on_today);
  u.expired_level = load(r, f::expired_level);
  u.last_conference = load(r, f::last_conference);
  u.total_bytes_downloaded = load(r, f::total_bytes_downloaded);
  u.total_bytes_uploaded = load(r, f::total_bytes_uploaded);
  u.messages_read = load(r, f::messages_read);
  u.messages_left = load(r, f::messages_left);
}

// The texts go back with the rest of each field cleared: a shorter text
// must not leave the tail of the old one (a password's) in the file.
void put_user_fields(HostImages& host) {
  namespace f = users_sys_record;
  std::span<uint8_t> r(host.users_record);
  const UserFields& u = host.user;
  store(r, f::name, u.name);
  store(r, f::city, u.city);
  store(r, f::password, u.password);
  store(r, f::business_phone, u.business_phone);
  store(r, f::home_phone, u.home_phone);
  store(r, f::user_comment, u.user_comment);
  store(r, f::sysop_comment, u.sysop_comment);
  store(r, f::expert_mode, u.expert_mode);
  store(r, f::protocol, u.protocol);
  store(r, f::page_length, u.page_length);
  store(r, f::security_level, u.security_level);
  store(r, f::times_on, u.times_on);
  store(r, f::files_uploaded, u.files_uploaded);
  store(r, f::files_downloaded, u.files_downloaded);
  store(r, f::minutes_on_today, u.minutes_on_today);
  store(r, f::expired_level, u.expired_level);
  store(r, f::last_conference, u.last_conference);
  store(r, f::total_bytes_downloaded, u.total_bytes_downloaded);
  store(r, f::total_bytes_uploaded, u.total_bytes_uploaded);
  store(r, f::messages_read, u.messages_read);
  store(r, f::messages_left, u.messages_left);
}

// The sysop's words for a host file that cannot be opened at start: the
// host's own texts when it is missing, the system's reason otherwise.
void report_unopenable(CallDevices& io, const std::string& path, int error,
                       std::initializer_list<std::string_view> missing_texts) {
  // Only ENOENT gets the host's texts, one notice per text; any other errno is shown with the
  // path, the action and the system's reason.
  if (error == ENOENT) {
    for (std::string_view text : missing_texts) local_notice(io, text);
    return;
  }
  local_notice(io, failure_text({path, "opening for reading and writing", error, true}));
}

// One RegionWrite per part, none allowed to create its file. The user record goes as header and
// record together from offset 0, the order read_user_part reads them in. Its written flag is set
// in the header image itself, so rewrite_users_sys's restore also undoes it. The bank record's
// offset comes from the header image, past the variable block.
RegionWrite region_of(HostImages& host, const BankRecord& bank_record, HostPart part) {
  switch (part) {
    case HostPart::pcboard_sys:
      return {pcboard_sys_path(host), 0, {host.pcboard_sys.begin(), host.pcboard_sys.end()},
              "the call record", false};
    case HostPart::user_record: {
      store(host.users_header, users_sys_header::written_flag, 1);
      std::vector<uint8_t> bytes(host.users_header.begin(), host.users_header.end());
      bytes.insert(bytes.end(), host.users_record.begin(), host.users_record.end());
      return {users_sys_path(host), 0, std::move(bytes), "the user record", false};
    }
    case HostPart::bank_record: {
      BankBytes bank = store_bank_record(bank_record);
      return {users_sys_path(host), users_sys_bank_offset(host.users_header),
              {bank.begin(), bank.end()}, "the bank record", false};
    }
  }
  // Reached only for a value outside the enum: an empty region.
  return {};
}

// Each failure on the local screen; a missing file in the host's words.
void report_write_failures(CallDevices& io, CallFigures& figures, const HostImages& host,
                           const WriteOutcome& outcome) {
  for (const WriteFailure& failure : outcome.failures) {
    // A missing file at open: PCBOARD.SYS goes to the log and to the caller between new lines,
    // USERS.SYS only to the local screen. Every other failure is shown locally with its reason.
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

// The paths are host_dir with the name appended directly, so host_dir must already end with a
// separator.
std::string pcboard_sys_path(const HostImages& host) { return host.host_dir + "PCBOARD.SYS"; }
std::string users_sys_path(const HostImages& host) { return host.host_dir + "USERS.SYS"; }

uint32_t variable_block_length(const HostImages& host) {
  return users_sys_variable_block_length(host.users_header);
}

// Returns the open's errno; once the file has opened it returns 0, whatever the read brings.
int load_pcboard_sys(HostImages& host, int flags) {
  OpenFile file = open_dos_file(pcboard_sys_path(host), flags);
  if (!file.ok()) return file.error_code();
  file.read_at(0, host.pcboard_sys);
  return 0;
}

namespace {

// USERS.SYS's header and fixed user record, which follow each other, in one
// read; a short file leaves the rest of them as they were.
void read_user_part(OpenFile& file, HostImages& host) {
  constexpr std::size_t header_size = std::tuple_size_v<users_sys_header::Image>;
  std::array<uint8_t, header_size + std::tuple_size_v<users_sys_record::Image>> both{};
  std::size_t got = 0;
  file.read_upto(0, both, got);
  // min keeps got - header from going below zero. With a 40-byte header, a 30-byte read fills 30
  // header bytes and no record bytes. A 100-byte read fills the header and the first 60 record
  // bytes.
  const std::size_t header = std::min(got, header_size);
  std::copy_n(both.begin(), header, host.users_header.begin());
  std::copy_n(both.begin() + header, got - header, host.users_record.begin());
}

}  // namespace

int load_users_sys(HostImages& host, int flags) {
  OpenFile file = open_dos_file(users_sys_path(host), flags);
  if (!file.ok()) return file.error_code();
  read_user_part(file, host);
  take_user_fields(host);
  return 0;
}

void read_host_files(CallDevices& io, HostImages& host) {
  std::string pcboard = pcboard_sys_path(host);
  // PCBOARD.SYS is tried first; each failure is reported and the call ended with status 1.
  if (int error = load_pcboard_sys(host, O_RDWR)) {
    std::string first = "Sysop-> " + pcboard + " file cannot be OPENED or FOUND\n\r";
    report_unopenable(io, pcboard, error,
                      {first, "Or the File cannot be opened.  Check your FILES=? in your CONFIG.SYS\r\n"});
    end_call(io, 1);
  }
  std::string users = users_sys_path(host);
  if (int error = load_users_sys(host, O_RDWR)) {
    report_unopenable(io, users, error, {"Sysop-> " + users + " file cannot be OPENED or FOUND!\n\r"});
    end_call(io, 1);
  }
}

void parse_pcboard_sys(CallDevices& io, HostImages& host, CallFigures& figures) {
  std::span<const uint8_t> p(host.pcboard_sys);
  if (load(p, pcboard_sys::graphics) == "Y") io.ansi_mode = true;
  // The opening rate as the line settings take it: a blank last character
  // is cut, then a blank one before it, each on its own.
  std::string speed = load(p, pcboard_sys::port_speed);
  // Both indexes assume the loaded text has the field's full width. "300  " loses index 4 and then
  // index 3, giving "300"; "2400 " loses only index 4. The second test is made whether or not the
  // first cut.
  constexpr std::size_t last = pcboard_sys::port_speed.width - 1;
  if (speed[last] == ' ') speed.resize(last);
  if (speed[last - 1] == ' ') speed.resize(last - 1);
  host.call.port_speed = speed;
  // Only the first character is tested: a connect speed such as "Local" starting with 'L' sets
  // local mode.
  if (load(p, pcboard_sys::connect_speed).front() == 'L') io.local_mode = true;
  host.call.connect_speed = padded_text(p, pcboard_sys::connect_speed);
  std::string first = up_to_zero(load(p, pcboard_sys::first_name));
  // find returns npos when there is no blank, and substr then keeps the whole name.
  host.call.first_name = first.substr(0, first.find(' '));
  host.call.logon_time = up_to_zero(load(p, pcboard_sys::logon_time));
  host.call.full_name = padded_text(p, pcboard_sys::full_name);
  host.call.node_number = load(p, pcboard_sys::node_number);
  host.call.port_digit = load(p, pcboard_sys::port_digit).front();
  figures.minutes_left = load(p, pcboard_sys::minutes_left);
  // Must follow the minutes_left load: 30 minutes at now = 1000 gives time_end 2800.
  start_time_limit(figures, io.clock.now());
}

void start_time_limit(CallFigures& figures, int64_t now) {
  // Widened to 64 bits before multiplying, so the end stays in the 64-bit seconds the clock gives.
  figures.time_end = now + int64_t(figures.minutes_left) * 60;
}

FoundBankRecord find_bank_record(HostImages& host, int flags) {
  OpenFile file = open_dos_file(users_sys_path(host), flags);
  // The open's errno with no record. The header is read again first, so the bank offset is
  // computed from the file as it stands now. A file that opens but ends before the record gives
  // error 0 and no record.
  if (!file.ok()) return {file.error_code(), std::nullopt};
  read_user_part(file, host);
  BankBytes bytes{};
  if (!file.read_at(users_sys_bank_offset(host.users_header), bytes)) return {0, std::nullopt};
  return {0, load_bank_record(bytes)};
}

void read_bank_record(CallDevices& io, HostImages& host, CallFigures& figures) {
  std::string users = users_sys_path(host);
  const FoundBankRecord found = find_bank_record(host, O_RDWR);
  // Open failure ends the call with 99. A missing bank record is logged, the caller is told, and
  // control returns to the host. Only a found record is copied in and prepared for today's local
  // date.
  if (found.open_error != 0) {
    // The second placeholder was never given a value; the file's own name
    // is what the sysop needs there.
    report_unopenable(io, users, found.open_error,
                      {"Sysop the " + users + " is missing [USERS.SYS]!\r\n",
                       "You need to tell PCBoard\n\r", "to CREATE this file upon Opening This Door"});
    end_call(io, 99);
  }
  if (!found.bank) {
    log_ending(io, "no bank record in " + users + " (TPA not installed)");
    say(io, "@X0FNotify Sysop That TPA is not installed");
    new_line(io, figures);
    new_line(io, figures);
    return_to_host(io, figures);
  }
  figures.bank = *found.bank;
  figures.today = date_text_of(io.clock.local_now());
  prepare_bank_record(figures.bank, figures.today);
}

bool write_host_parts(CallDevices& io, CallFigures& figures, HostImages& host,
                      std::initializer_list<HostPart> order) {
  // All regions are built before any is written, so each part's bytes are taken from memory at the
  // same moment; write_regions writes them in the order given.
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
  // The header and user record go before the bank record, as listed.
  return write_host_parts(io, figures, host, {HostPart::user_record, HostPart::bank_record});
}

bool write_pcboard_sys(CallDevices& io, CallFigures& figures, HostImages& host) {
  return write_host_parts(io, figures, host, {HostPart::pcboard_sys});
}

WriteOutcome write_pcboard_sys_creating(HostImages& host) {
  // In place, never truncated first: a crash or a full disk in the middle
  // must not leave the host an empty file and the call's state lost.
  RegionWrite write = region_of(host, BankRecord{}, HostPart::pcboard_sys);
  // The only write allowed to create its file; the empty BankRecord goes unused for this part.
  write.may_create = true;
  return write_regions({&write, 1});
}

bool rewrite_users_sys(CallDevices& io, CallFigures& figures, HostImages& host) {
  // Copies are taken before put_user_fields and region_of change the images. On failure both
  // images are put back, but the working copies keep the new values.
  const auto header = host.users_header;
  const auto record = host.users_record;
  put_user_fields(host);
  if (write_host_parts(io, figures, host, {HostPart::user_record})) return true;
  host.users_header = header;
  host.users_record = record;
  return false;
}

int16_t daily_allowance(const HostImages& host) {
  return load(host.pcboard_sys, pcboard_sys::daily_allowance);
}
int16_t host_minute_adjust(const HostImages& host) {
  return load(host.pcboard_sys, pcboard_sys::minute_adjustment);
}
void set_host_minute_adjust(HostImages& host, int16_t minutes) {
  store(host.pcboard_sys, pcboard_sys::minute_adjustment, minutes);
}
// "-1" is on: only the first character counts.
bool event_active(const HostImages& host) {
  // Only a leading '-' counts, so "-1" is on; any other first character is off.
  return load(host.pcboard_sys, pcboard_sys::event_active).front() == '-';
}
bool event_slides(const HostImages& host) {
  return load(host.pcboard_sys, pcboard_sys::event_slides).front() == '-';
}
int32_t bytes_downloaded_today(const HostImages& host) {
  return load(host.users_record, users_sys_record::bytes_downloaded_today);
}
void set_bytes_downloaded_today(HostImages& host, int32_t bytes) {
  store(host.users_record, users_sys_record::bytes_downloaded_today, bytes);
}
int32_t total_bytes_downloaded(const HostImages& host) {
  return load(host.users_record, users_sys_record::total_bytes_downloaded);
}

int32_t bytes_left_today(const HostImages& host) {
  // Done in unsigned 32 bits so the product and difference wrap instead of overflowing. 100 K
  // gives 102400; minus 2048 downloaded leaves 100352. Downloads past the allowance come out
  // negative: 102400 - 110000 gives -7600.
  int32_t allowance = static_cast<int32_t>(static_cast<uint32_t>(daily_allowance(host)) * 1024u);
  return static_cast<int32_t>(static_cast<uint32_t>(allowance) -
                              static_cast<uint32_t>(bytes_downloaded_today(host)));
}

std::string_view opening_rate_field(const HostImages& host) {
  // The raw characters, untrimmed, unlike call.port_speed. The view points into the pcboard_sys
  // image and is valid only while that image lives.
  return field_chars(host.pcboard_sys, pcboard_sys::port_speed.place());
}

}  // namespace valtren
