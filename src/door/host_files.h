// PCBOARD.SYS and USERS.SYS as the door reads them at start and writes them
// back after each change: whole images, so every byte the door does not
// interpret returns to the host unchanged, and never a change of length.
//
// PCBOARD.SYS (128 bytes) fields the door reads:
//   4 page bell "-1"/" 0"   6 caller alarm   8 sysop flag   11 graphics 'Y'
//  13 port speed (5)  18 connect speed (5, 'L' = local)  25 first name (15)
//  56 logon HH:MM  63 i16 daily allowance (KB, 32767 unlimited)
//  78 i16 minute adjustment  80 language (4)  84 full name (25)
// 109 i16 minutes left  111 u8 node  112 event HH:MM  117 event active
// 119 event slides  125 port digit
//
// USERS.SYS: 40-byte header (8 u16 entries, 10 u16 blocks, 12 u16 block size,
// 39 written-flag), 218-byte fixed record, variable block of
// 4*entries + blocks*size bytes, then the 55-byte bank record.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "door/host_writes.h"
#include "records/bank_record.h"

namespace valtren {

struct CallDevices;
struct CallFigures;
struct HostImages;

namespace pcboard_offsets {
constexpr int page_bell = 4, caller_alarm = 6, sysop_flag = 8, graphics = 11;
constexpr int port_speed = 13, connect_speed = 18, first_name = 25, logon_time = 56;
constexpr int daily_allowance = 63, minute_adjust = 78, language = 80, full_name = 84;
constexpr int minutes_left = 109, node_number = 111, event_time = 112;
constexpr int event_active = 117, event_slides = 119, port_digit = 125;
}  // namespace pcboard_offsets

namespace users_offsets {
constexpr int entry_count = 8, block_count = 10, block_size = 12, written_flag = 39;
constexpr int name = 0, city = 26, password = 51, business_phone = 64, home_phone = 78;
constexpr int security_level = 105, times_on = 107, files_uploaded = 110;
constexpr int files_downloaded = 112, bytes_today = 114, user_comment = 118;
constexpr int sysop_comment = 149, word_180 = 180, expiration_day = 182;
constexpr int expired_security = 184, word_186 = 186, total_downloaded = 188;
constexpr int total_uploaded = 192, messages_read = 210, messages_left = 214;
}  // namespace users_offsets

std::string pcboard_sys_path(const HostImages& host);
std::string users_sys_path(const HostImages& host);

// Start-up: images and working copies. Both files are opened for reading
// and writing, so a board the door may not write is refused here (status
// 1), not in the middle of a transaction.
void read_host_files(CallDevices& io, HostImages& host);
// The call's fields and modes (local_mode, ansi_mode) and its time:
// minutes_left and time_end.
void parse_pcboard_sys(CallDevices& io, HostImages& host, CallFigures& figures);
void start_time_limit(CallFigures& figures, int64_t now);
// Ends the call with 99 when USERS.SYS cannot be opened, or returns to the
// host when the bank record is missing; sets today and prepares the record
// for it.
void read_bank_record(CallDevices& io, HostImages& host, CallFigures& figures);

// The parts of the host files a change writes back.
enum class HostPart {
  pcboard_sys,  // PCBOARD.SYS, 128 bytes
  user_record,  // USERS.SYS header and fixed user record (written flag set)
  bank_record,  // USERS.SYS bank record behind the variable block
};

// Writes the parts from memory in the order given, each whole and flushed
// before the next. On a failure what was written is put back and the sysop
// is told the file, the action and the system's reason (a missing file as
// "Couldn't Open [%s] File", to the caller too for PCBOARD.SYS); returns
// false, and memory is the caller's to restore.
bool write_host_parts(CallDevices& io, CallFigures& figures, HostImages& host,
                      std::initializer_list<HostPart> order);

// The caller's one line when a change could not be written: nothing of it
// was kept.
void say_nothing_changed(CallDevices& io, CallFigures& figures);

// USERS.SYS header, fixed record and bank record / PCBOARD.SYS, written
// back in place; false (reported as above) when they could not be.
bool write_bank_record(CallDevices& io, CallFigures& figures, HostImages& host);
bool write_pcboard_sys(CallDevices& io, CallFigures& figures, HostImages& host);
// The 128-byte image written over PCBOARD.SYS in place, the file created
// when missing; nothing is reported (the sysop keys that change it say why
// and end the call when it fails).
WriteOutcome write_pcboard_sys_creating(HostImages& host);
// Lock-out and registration: working copies into the fixed record, header
// and record written in place (variable block and bank record untouched).
// False when that failed: the images are as before, the working copies are
// the caller's to restore.
bool rewrite_users_sys(CallDevices& io, CallFigures& figures, HostImages& host);

// Length of the USERS.SYS variable block from the header image.
uint32_t variable_block_length(const HostImages& host);

// Fields of the images the bank and the port work on.
int16_t daily_allowance(const HostImages& host);     // PCBOARD.SYS 63
int16_t host_minute_adjust(const HostImages& host);  // PCBOARD.SYS 78
void set_host_minute_adjust(HostImages& host, int16_t minutes);
bool event_active(const HostImages& host);
bool event_slides(const HostImages& host);
int32_t bytes_downloaded_today(const HostImages& host);  // USERS.SYS 114
void set_bytes_downloaded_today(HostImages& host, int32_t bytes);
int32_t total_bytes_downloaded(const HostImages& host);  // USERS.SYS 188 (image)
// Daily allowance x 1024 - downloaded today, in 32 bits.
int32_t bytes_left_today(const HostImages& host);
// The 5-character opening-rate field as the port is opened with it.
std::string_view opening_rate_field(const HostImages& host);

}  // namespace valtren
