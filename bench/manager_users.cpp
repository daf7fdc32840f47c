// Figures for the users screen on a 100000-user sample board: a name lookup
// in the index (time and single-entry reads on disk), and opening the screen and
// jumping from the first record to the last with Alt-B.
//   bench_manager_users [USERS]   (default 100000)
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "manager/name_search.h"
#include "manager/users_screen.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "records/bank_record.h"
#include "records/pcbndx.h"
#include "records/users_inf_layout.h"

namespace fs = std::filesystem;
using namespace valtren;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads the whole file; one that cannot be opened gives an empty vector, so a missing PCBNDX
// letter counts as zero entries and is skipped below.
std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the sample generator in a child with its standard output sent to /dev/null; the child exits
// 127 when that redirect or the exec fails, so true means the tool itself ended with status 0.
bool make_board(const fs::path& dir, long users) {
  std::string tool = VALTREN_BIN_DIR "/tools/valtren-sample";
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execl(tool.c_str(), tool.c_str(), dir.c_str(), "--users", std::to_string(users).c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes v by value so sorting leaves the caller's vector alone, and picks the element at floor(p ×
// (size − 1)) with no interpolation: for 30 times, p = 0.99 gives index 28 (28.71 truncated) and p
// = 1.0 gives the maximum.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::size_t(p * double(v.size() - 1))];
}

// Each index file is read whole and its own entries are looked up, so every name exists and the
// entry's record number is the expected answer; then names sorting between two entries must come
// back as not found.
void bench_lookups(const fs::path& host) {
  std::string index_dir = host.string() + "/";
  std::vector<double> times;
  int max_reads = 0, failures = 0, on_disk = 0;
  long total_reads = 0, over_bound = 0;
  std::size_t largest = 0;
  char largest_letter = 'A';
  long looked_up = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    auto bytes = file_bytes(host / (std::string("PCBNDX.") + letter));
    std::size_t n = bytes.size() / pcbndx::size;
    if (n > largest) largest = n, largest_letter = letter;
    // Every 7th entry of every file, plus its first and last.
    for (std::size_t i = 0; i < n; i = (i + 7 < n || i == n - 1) ? i + 7 : n - 1) {
      const auto entry = std::span(bytes).subspan(pcbndx::entry_offset(i), pcbndx::size);
      std::string name = load(entry, pcbndx::index_name);
      uint16_t expected = load(entry, pcbndx::record_number);
      auto start = Clock::now();
      NameLookup found = look_up_user_name(index_dir, name);
      times.push_back(ms_since(start));
      // A name listed twice in one file with different record numbers would also land here, since
      // only this entry's number counts.
      if (found.record_number != expected) ++failures;
      if (!found.in_memory) ++on_disk;
      max_reads = std::max(max_reads, found.disk_reads);
      total_reads += found.disk_reads;
      // The bound is per file: with n = 3000, log2(n) + 2 ≈ 13.55, so 14 reads is over and 13 is
      // not; files of one entry are left out.
      if (n > 1 && found.disk_reads > std::log2(double(n)) + 2) ++over_bound;
      ++looked_up;
      // Needed to end the loop: at i == n - 1 the step gives i + 7, past the end. With n = 20 the
      // indices are 0, 7, 14 and then 19.
      if (i == n - 1) break;
    }
  }
  // Names that are not there, between two entries of the largest file.
  std::vector<double> missing;
  int missing_reads = 0;
  auto bytes = file_bytes(host / (std::string("PCBNDX.") + largest_letter));
  // Stopping at i + 1 < largest keeps a following entry, so each made-up name falls between two
  // names of the file.
  for (std::size_t i = 0; i + 1 < largest; i += 97) {
    std::string name =
        load(std::span(bytes).subspan(pcbndx::entry_offset(i), pcbndx::size), pcbndx::index_name);
    // Drops the space padding first; a name of spaces only becomes empty, since npos + 1 wraps to
    // 0.
    name.erase(name.find_last_not_of(' ') + 1);
    name += "!";  // sorts right after this entry, before the next
    auto start = Clock::now();
    NameLookup found = look_up_user_name(index_dir, name);
    missing.push_back(ms_since(start));
    // A missing name must report record -1; any other value is a wrong answer.
    if (found.record_number != -1) ++failures;
    missing_reads = std::max(missing_reads, found.disk_reads);
  }

  double bound = std::log2(double(largest)) + 2;
  std::printf("name lookup: %ld names found (%d on disk), largest index PCBNDX.%c of %zu entries\n",
              looked_up, on_disk, largest_letter, largest);
  std::printf("  found:     median %.4f ms, 99th %.4f ms, max %.4f ms, most disk reads %d\n",
              percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0), max_reads);
  std::printf("  not found: median %.4f ms, max %.4f ms, most disk reads %d (%zu names)\n",
              percentile(missing, 0.5), percentile(missing, 1.0), missing_reads, missing.size());
  std::printf("  mean disk reads %.2f; lookups above log2(n) + 2 of their file: %ld of %ld\n",
              double(total_reads) / double(looked_up), over_bound, looked_up);
  std::printf("  goal: under 1 ms and at most log2(n) + 2 = %.2f reads for the largest file;"
              " wrong answers: %d\n",
              bound, failures);
}

// One run that shows Alt-B really lands on the last record: its balance is
// changed there and written back by Alt-T.
bool alt_b_reaches_last(const fs::path& board, long users, const std::vector<uint8_t>& cfg) {
  CellScreen screen;
  ScriptedKeyboard keyboard;
  WindowKit kit(screen, keyboard);
  kit.init();
  ManagerState state(kit);
  state.config = load_config_record(cfg);
  // The check at the end reads time_balance from the last record, so after Alt-B the four Tabs
  // must reach that field; five Dels clear it, 7 is typed, Alt-T writes the record and Esc leaves.
  for (uint16_t key : {keys::alt_b, keys::tab, keys::tab, keys::tab, keys::tab, keys::del,
                       keys::del, keys::del, keys::del, keys::del, uint16_t('7'), keys::alt_t,
                       keys::esc})
    keyboard.push(key);
  if (browse_users(state).failed) return false;
  // Reread from disk after the screen has closed, so the value checked is what Alt-T wrote.
  auto inf = file_bytes(board / "host" / "USERS.INF");
  if (inf.size() < users_inf_header::size) return false;
  const uint16_t apps = load(inf, users_inf_header::app_count);
  uint64_t app_offset = 0;
  // Entries are walked only while a whole one fits in the file; the last entry named PCB-VALTREN
  // wins, and with none app_offset stays 0.
  for (uint16_t a = 0; a < apps && tpa_entry_offset(a + 1u) <= inf.size(); ++a) {
    const auto entry = std::span(inf).subspan(tpa_entry_offset(a), tpa_entry::size);
    if (load(entry, tpa_entry::app_name) == "PCB-VALTREN") app_offset = load(entry, tpa_entry::app_offset);
  }
  // Records are counted from 0, so users - 1 is the last one; app_offset moves into this program's
  // part of it.
  const uint64_t at = users_inf_record_offset(apps, load(inf, users_inf_header::record_size),
                                              uint64_t(users - 1)) + app_offset;
  return at + BankRecord::size <= inf.size() &&
         load(std::span(inf).subspan(at), bank_fields::time_balance) == 7;
}

void bench_screen(const fs::path& board, long users) {
  std::vector<uint8_t> cfg = file_bytes(board / "door" / "VALTREN.CFG");
  std::vector<double> times;
  // Each round builds a fresh screen, keyboard and state, with Alt-B then Esc queued, and only
  // browse_users is timed.
  for (int round = 0; round < 20; ++round) {
    CellScreen screen;
    ScriptedKeyboard keyboard;
    WindowKit kit(screen, keyboard);
    kit.init();
    ManagerState state(kit);
    state.config = load_config_record(cfg);
    keyboard.push(keys::alt_b);
    keyboard.push(keys::esc);
    auto start = Clock::now();
    ScreenStatus status = browse_users(state);
    times.push_back(ms_since(start));
    if (status.failed || state.user_count != users) {
      std::printf("users screen failed: %s\n", status.message.c_str());
      return;
    }
  }
  std::printf("open the users screen, Alt-B to record %ld, Esc: median %.3f ms, max %.3f ms"
              " over %zu runs (goal: under 50 ms; no terminal, so no opening animation)\n",
              users, percentile(times, 0.5), percentile(times, 1.0), times.size());
  std::printf("  Alt-B reached record %ld and Alt-T wrote it back: %s\n", users,
              alt_b_reaches_last(board, users, cfg) ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
  long users = argc > 1 ? std::atol(argv[1]) : 100000;
  std::string pattern = (fs::temp_directory_path() / "bench-users-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed.
  if (!mkdtemp(pattern.data())) return 1;
  fs::path dir = pattern;
  auto start = Clock::now();
  if (!make_board(dir, users)) {
    std::printf("could not run the sample generator\n");
    return 1;
  }
  std::printf("sample board of %ld users made in %.0f ms\n", users, ms_since(start));
  // The board's files name their directory C:\HOST\, with C: the board.
  DriveMap drives;
  drives.set('C', dir);
  set_drive_map(drives);
  bench_lookups(dir / "host");
  bench_screen(dir, users);
  fs::remove_all(dir);
  return 0;
}
