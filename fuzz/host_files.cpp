// PCBOARD.SYS and USERS.SYS as the door reads them at start: the images, the
// fields and status pages made from them, the variable block and the bank
// record behind it; then every write-back, which may change no length and
// no byte the door does not own. Input: the first 128 bytes are PCBOARD.SYS
// (fewer make a short file), the rest USERS.SYS. The door opens both by
// name, so this target works in /dev/shm.
#include <algorithm>
#include <vector>

#include "door/call_end.h"
#include "door/caller_output.h"
#include "door/door_main.h"
#include "door/door_call.h"
#include "door/host_files.h"
#include "door/status_lines.h"
#include "fuzz_check.h"
#include "fuzz_door.h"
#include "records/pcboard_sys.h"
#include "records/users_sys.h"
#include "scratch_dir.h"

using namespace valtren;

namespace {

constexpr std::size_t pcboard_size = pcboard_sys::size;
constexpr std::size_t header_size = users_sys_header::size;
constexpr std::size_t record_size = users_sys_record::size;

bool same_range(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::size_t from,
                std::size_t to) {
  return std::equal(a.begin() + static_cast<std::ptrdiff_t>(from),
                    a.begin() + static_cast<std::ptrdiff_t>(to),
                    b.begin() + static_cast<std::ptrdiff_t>(from));
}

// The user record written back may differ from the one read only where a
// text field's tail after its terminating zero was cleared.
bool only_text_tails_cleared(const std::vector<uint8_t>& after, const std::vector<uint8_t>& before) {
  namespace r = users_sys_record;
  constexpr ZeroText texts[] = {r::name,       r::city,         r::password,     r::business_phone,
                                r::home_phone, r::user_comment, r::sysop_comment};
  const auto record = std::span(after).subspan(header_size, record_size);
  std::vector<bool> may_clear(record_size, false);
  for (const ZeroText& f : texts)
    for (std::size_t i = load(record, f).size(); i < f.width; ++i) may_clear[f.offset + i] = true;
  for (std::size_t i = 0; i < record_size; ++i) {
    const uint8_t a = after[header_size + i], b = before[header_size + i];
    if (a != b && !(may_clear[i] && a == 0)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::size_t split = std::min(size, pcboard_size);
  const std::vector<uint8_t> pcboard(data, data + split);
  const std::vector<uint8_t> users(data + split, data + size);
  const fuzz::ScratchDir& dir = fuzz::scratch_dir();
  dir.write("PCBOARD.SYS", pcboard);
  dir.write("USERS.SYS", users);

  fuzz::FuzzDoor door;
  DoorCall& call = door.call;
  call.host.host_dir = dir.path() + "/";
  call.texts.work_dir = dir.path();
  bool written = false;
  std::size_t bank_at = 0;
  try {
    read_host_files(call.io, call.host);
    parse_pcboard_sys(call.io, call.host, call.figures);
    (void)event_minute_of(call.host);
    (void)prompt_text_name_with_extension(call.host);
    for (int page = 0; page < 4; ++page)
      draw_status_page(call.io, call.host, call.figures, call.console, page);
    call.figures.level_row = find_level_row(ConfigRecord{}, call.host);
    read_bank_record(call.io, call.host, call.figures);
    bank_at = header_size + record_size + variable_block_length(call.host);
    // The door's reckoning and the table's agree.
    FUZZ_CHECK(bank_at == users_sys_bank_offset(users));
    say(call.io, "@BYTESLEFT@ @BYTESUSED@ @TBYTESWD@ @TBYTESDEP@ @TIMELEFT@ @FIRST@");
    write_bank_record(call.io, call.figures, call.host);
    write_pcboard_sys(call.io, call.figures, call.host);
    rewrite_users_sys(call.io, call.figures, call.host);
    written = true;
  } catch (const CallEnded&) {
    // A refusal (no bank record, time already up) ends the call here.
  }

  const std::vector<uint8_t> users_after = dir.read("USERS.SYS");
  const std::vector<uint8_t> pcboard_after = dir.read("PCBOARD.SYS");
  if (!written) {
    FUZZ_CHECK(users_after == users);
    FUZZ_CHECK(pcboard_after == pcboard);
    return 0;
  }
  // The bank record was read, so USERS.SYS holds it whole; the write-backs
  // keep every length and every byte but the written flag, the bank record
  // and the cleared tails of the user record's texts.
  FUZZ_CHECK(users.size() >= bank_at + BankRecord::size);
  FUZZ_CHECK(users_after.size() == users.size());
  constexpr std::size_t flag_at = users_sys_header::written_flag.offset;
  FUZZ_CHECK(same_range(users_after, users, 0, flag_at));
  FUZZ_CHECK(load(users_after, users_sys_header::written_flag) == 1);
  FUZZ_CHECK(same_range(users_after, users, flag_at + 1, header_size));
  FUZZ_CHECK(only_text_tails_cleared(users_after, users));
  FUZZ_CHECK(same_range(users_after, users, header_size + record_size, bank_at));
  BankBytes bank = store_bank_record(call.figures.bank);
  FUZZ_CHECK(std::equal(bank.begin(), bank.end(), users_after.begin() + static_cast<std::ptrdiff_t>(bank_at)));
  FUZZ_CHECK(same_range(users_after, users, bank_at + BankRecord::size, users.size()));
  if (pcboard.size() == pcboard_size) FUZZ_CHECK(pcboard_after == pcboard);
  return 0;
}
