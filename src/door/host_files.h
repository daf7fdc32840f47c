// PCBOARD.SYS and USERS.SYS as the door reads them at start and writes them
// back after each change: whole images, so every byte the door does not
// interpret returns to the host unchanged, and never a change of length.
// Every field is read and written through its table (records/pcboard_sys.h,
// records/users_sys.h); the bank record lies behind the USERS.SYS variable
// block that the header sizes.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "door/host_writes.h"
#include "records/bank_record.h"

namespace valtren {

struct CallDevices;
struct CallFigures;
struct HostImages;

std::string pcboard_sys_path(const HostImages& host);
std::string users_sys_path(const HostImages& host);

// Start-up: images and working copies. Both files are opened for reading
// and writing, so a board the door may not write is refused here (status
// 1), not in the middle of a transaction.
void read_host_files(CallDevices& io, HostImages& host);
// Its two reads, which end nothing: the file opened with `flags` (O_RDWR as
// a call opens it; the set-up check looks with O_RDONLY) and its image (and
// the user's working copies) read; the open's errno, 0 when it opened.
int load_pcboard_sys(HostImages& host, int flags);
int load_users_sys(HostImages& host, int flags);
// The call's fields and modes (local_mode, ansi_mode) and its time:
// minutes_left and time_end.
void parse_pcboard_sys(CallDevices& io, HostImages& host, CallFigures& figures);
void start_time_limit(CallFigures& figures, int64_t now);
// Ends the call with 99 when USERS.SYS cannot be opened, or returns to the
// host when the bank record is missing; sets today and prepares the record
// for it.
void read_bank_record(CallDevices& io, HostImages& host, CallFigures& figures);
// Its read, which ends nothing: USERS.SYS opened with `flags`, the header
// and user record read again, and the bank record behind the variable block
// as it stands in the file (not yet prepared for today).
struct FoundBankRecord {
  int open_error = 0;              // errno of the open; 0 when it opened
  std::optional<BankRecord> bank;  // none when the file ends before it
};
FoundBankRecord find_bank_record(HostImages& host, int flags);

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
int16_t daily_allowance(const HostImages& host);     // PCBOARD.SYS, K bytes
int16_t host_minute_adjust(const HostImages& host);  // PCBOARD.SYS minute adjustment
void set_host_minute_adjust(HostImages& host, int16_t minutes);
bool event_active(const HostImages& host);
bool event_slides(const HostImages& host);
int32_t bytes_downloaded_today(const HostImages& host);  // USERS.SYS
void set_bytes_downloaded_today(HostImages& host, int32_t bytes);
int32_t total_bytes_downloaded(const HostImages& host);  // USERS.SYS (image)
// Daily allowance x 1024 - downloaded today, in 32 bits.
int32_t bytes_left_today(const HostImages& host);
// The 5-character opening-rate field as the port is opened with it.
std::string_view opening_rate_field(const HostImages& host);

}  // namespace valtren
