// Runs the real valtren-sample and reads what it wrote with readers of its
// own, the way the door and the manager will: PCBOARD.SYS, USERS.SYS, the
// USERS file, USERS.INF with its application directory, the PCBNDX name
// indexes, PCBOARD.DAT, VALTREN.CFG, VALTEXT and the display files.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/config_record.h"
#include "records/pcboard_sys.h"
#include "records/pcbndx.h"
#include "records/users_file.h"
#include "records/users_inf_layout.h"
#include "records/users_sys.h"
#include "users_board.h"

// Passed to posix_spawn so that the generator inherits the test's environment.
extern char** environ;

namespace {

using namespace valtren;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Both locations come from build-time definitions, so the tests always run the generator and the
// texts of the tree they were built from.
const std::string generator = VALTREN_BIN_DIR "/tools/valtren-sample";
const fs::path source_texts = fs::path(VALTREN_SOURCE_DIR) / "data" / "sample";

// Runs the generator with args and sends its output to out_file. Returns its exit status, or -1 if
// the spawn failed, a signal ended it, or it was killed after running for 60 s.
int run(const std::vector<std::string>& args, const fs::path& out_file = "/dev/null") {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(generator.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Stdout opens with truncation, so the file starts empty; stderr opens the same file in append
  // mode, so its writes land at the end.
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, out_file.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, generator.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  // A generator that has not ended within a minute is killed.
  int status = 0;
  // Polls every 10 ms and counts only the sleeps, so the limit comes after 6000 polls plus the
  // time the waitpid calls take.
  for (int waited_ms = 0; waitpid(pid, &status, WNOHANG) == 0; waited_ms += 10) {
    if (waited_ms >= 60000) {
      ADD_FAILURE() << "valtren-sample had not ended after 60 s; killed";
      kill(pid, SIGKILL);
      // The killed child is reaped so that it does not remain as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  // A child ended by a signal also gives -1, so a crash cannot pass as a zero exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that is missing or cannot be opened reads as an empty vector, and the size checks then
// report it.
Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string read_text(const fs::path& p) {
  Bytes b = read_bytes(p);
  return std::string(b.begin(), b.end());
}

// `size` bytes of `b` from `at`, checked against the file's end.
std::span<const uint8_t> part(const Bytes& b, uint64_t at, std::size_t size) {
  // Out of range: the failure is recorded, and the caller gets zeros from a shared 4096-byte
  // buffer so that it can go on reading without leaving the vector.
  if (at + size > b.size()) {
    ADD_FAILURE() << "the file ends before byte " << at + size;
    static const Bytes zeros(4096, 0);
    return std::span(zeros).first(size);
  }
  return std::span(b).subspan(at, size);
}
// The caller's fixed record follows the USERS.SYS header directly.
std::span<const uint8_t> user_record(const Bytes& users_sys) {
  return part(users_sys, users_sys_header::size, users_sys_record::size);
}
// Drops only trailing spaces; NULs and leading spaces are kept.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Lines split at CR LF; `bare_lf` counts line feeds without their CR.
std::vector<std::string> dos_lines(const std::string& text, int* bare_lf = nullptr) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Reset even when there are no line feeds, so the caller always gets a defined count.
  if (bare_lf) *bare_lf = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    // A bare LF ends no line; it is counted and stays inside the text of the current line.
    if (i == 0 || text[i - 1] != '\r') {
      if (bare_lf) ++*bare_lf;
      continue;
    }
    // The line excludes its CR. For example, "a\r\nb" gives {"a", "b"}, while "a\r\n" gives only
    // {"a"}, with no empty line after it.
    lines.push_back(text.substr(start, i - 1 - start));
    start = i + 1;
  }
  // Text after the last CR LF still counts as a line, even without an ending.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The door's day number to (month, day, years since 1900).
struct Mdy {
  int month, day, year;
};
// Converts by dividing by 365.25 in hundredths. For example, n = 366 gives year 1 and d = 366 −
// 365 = 1, which is not a leap year, so the result is 1 January, year 1. And n = 59 gives year 0
// with leap set, d becomes 60, and the result is 29 February, year 0.
Mdy day_number_date(unsigned n) {
  static const int before[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
  int year = static_cast<int>((long(n) * 100) / 36525);
  int d = static_cast<int>(n - (long(year) * 36525) / 100);
  // A year counts as leap when year × 36525 divides by 100, which is every fourth year counting
  // from 0.
  bool leap = (long(year) * 36525) % 100 == 0;
  if (leap && d != 0) ++d;
  int m = 0;
  // Picks the last month whose count of days before it lies below d.
  for (int i = 0; i < 12; ++i)
    if (before[leap][i] < d) m = i;
  // A d of 0 comes back as month 0, day 0 in the computed year.
  if (d == 0) return {0, 0, year};
  return {m + 1, d - before[leap][m], year};
}

// Everything a test needs to know about one generated board.
struct Board {
  fs::path root;
  // The user count passed to the generator, which is also the number of records the tests expect
  // in each per-user file.
  long users = 0;
  Bytes pcboard_sys, users_sys, users_file, users_inf, config;
  std::string pcboard_dat;

  fs::path host() const { return root / "host"; }
  fs::path door() const { return root / "door"; }
  // Record numbers start at 1, as in PCBOARD.SYS and the name indexes.
  std::span<const uint8_t> users_record(uint32_t record) const {  // 1-based
    return part(users_file, (record - 1) * users_file::size, users_file::size);
  }
  std::string user_name(uint32_t record) const { return load(users_record(record), users_file::name); }
};

Board make_board(const std::string& tag, std::vector<std::string> extra, long users) {
  Board b;
  char pattern[] = "/tmp/vs_XXXXXX";
  b.root = mkdtemp(pattern);
  b.root /= tag;
  b.users = users;
  std::vector<std::string> args{b.root.string(), "--users", std::to_string(users)};
  args.insert(args.end(), extra.begin(), extra.end());
  EXPECT_EQ(run(args, b.root.parent_path() / "output.txt"), 0)
      << read_text(b.root.parent_path() / "output.txt");
  b.pcboard_sys = read_bytes(b.host() / "PCBOARD.SYS");
  b.users_sys = read_bytes(b.host() / "USERS.SYS");
  b.users_file = read_bytes(b.host() / "USERS");
  b.users_inf = read_bytes(b.host() / "USERS.INF");
  b.config = read_bytes(b.door() / "VALTREN.CFG");
  b.pcboard_dat = read_text(b.host() / "PCBOARD.DAT");
  return b;
}

// Each board is generated on first use and shared by the tests of this
// process; ctest runs every test in a process of its own, so a test that
// needs only the small board does not pay for the big one.
class SampleBoard : public ::testing::Test {
 protected:
  // Slots for boards that no test asked for stay null and are skipped; each built board's whole
  // temporary directory is removed.
  static void TearDownTestSuite() {
    for (Board*& b : boards_) {
      if (!b) continue;
      fs::remove_all(b->root.parent_path());
      delete b;
      b = nullptr;
    }
  }
  // Each board has a fixed slot, so it is generated at most once per process; the remote board has
  // a single user on node 2, and the big one has 100000.
  static const Board* small_board() { return get(0, "small", {}, 25); }
  static const Board* remote_board() { return get(1, "remote", {"--remote", "--node", "2"}, 1); }
  static const Board* big_board() { return get(2, "big", {}, 100000); }
  // Builds all three boards, including the big one, on first call.
  static std::vector<const Board*> boards() { return {small_board(), remote_board(), big_board()}; }

 private:
  static const Board* get(int i, const char* tag, std::vector<std::string> extra, long users) {
    // Generated on first request only; later calls return the same board.
    if (!boards_[i]) boards_[i] = new Board(make_board(tag, std::move(extra), users));
    return boards_[i];
  }
  // The inline static array starts with all three slots null.
  static inline Board* boards_[3] = {};
};

TEST_F(SampleBoard, FilesHaveTheHostsSizes) {
  for (const Board* b : boards()) {
    SCOPED_TRACE(b->root);
    EXPECT_EQ(b->pcboard_sys.size(), pcboard_sys::size);
    EXPECT_EQ(b->config.size(), ConfigRecord::size);
    EXPECT_EQ(b->users_file.size(), std::size_t(b->users) * users_file::size);
    ASSERT_GE(b->users_inf.size(), users_inf_header::size);
    // USERS.INF ends exactly where a record numbered users would begin, that is, right after the
    // last user.
    EXPECT_EQ(b->users_inf.size(),
              users_inf_record_offset(load(b->users_inf, users_inf_header::app_count),
                                      load(b->users_inf, users_inf_header::record_size),
                                      uint64_t(b->users)));
    // USERS.SYS ends with the bank record right after the variable block.
    ASSERT_GE(b->users_sys.size(), users_sys_header::size);
    // The offset is worked out from the header and the variable block, so this also checks the
    // lengths recorded there.
    EXPECT_EQ(b->users_sys.size(), users_sys_bank_offset(b->users_sys) + BankRecord::size);
  }
}

TEST_F(SampleBoard, PcboardSysDescribesTheCall) {
  struct Case {
    const Board* board;
    bool local;
    int node;
  };
  for (const Case& c : {Case{small_board(), true, 1}, Case{remote_board(), false, 2},
                        Case{big_board(), true, 1}}) {
    SCOPED_TRACE(c.board->root);
    namespace f = pcboard_sys;
    const auto p = part(c.board->pcboard_sys, 0, f::size);
    EXPECT_EQ(load(p, f::graphics), "Y") << "ANSI on";
    const std::string connect = load(p, f::connect_speed);
    // A connect speed that starts with 'L' marks a local call.
    EXPECT_EQ(connect[0] == 'L', c.local) << connect;
    EXPECT_EQ(load(p, f::port_speed), "38400");
    EXPECT_EQ(load(p, f::minutes_left), 60) << "minutes left";
    EXPECT_EQ(load(p, f::minute_adjustment), 0) << "minute adjustment";
    EXPECT_EQ(load(p, f::node_number), c.node);
    // Every byte of the language field must be NUL.
    EXPECT_EQ(field_chars(p, f::language.place()), std::string(f::language.width, '\0'))
        << "no language extension";
    // Event time: two-digit hours and minutes.
    const std::string event = load(p, f::event_time);
    EXPECT_EQ(event[2], ':');
    EXPECT_TRUE(std::isdigit(event[0]) && std::isdigit(event[1]) && std::isdigit(event[3]) &&
                std::isdigit(event[4]));
    EXPECT_EQ(load(p, f::event_active), f::off) << "no active event unless asked for";
    if (!c.local) {
      EXPECT_TRUE(std::isdigit(connect[0]));
      EXPECT_EQ(load(p, f::port_digit), "1");
      EXPECT_EQ(load(p, f::error_corrected), f::on);
    }
    // The caller's record number names the same user as the full name.
    unsigned record = load(p, f::user_record);
    ASSERT_GE(record, 1u);
    ASSERT_LE(record, unsigned(c.board->users));
    EXPECT_EQ(c.board->user_name(record), load(p, f::full_name));
    std::string first = trimmed(load(p, f::first_name));
    // The full name must start with the first name followed by a space.
    EXPECT_EQ(trimmed(load(p, f::full_name)).substr(0, first.size() + 1), first + " ");
  }
}

TEST_F(SampleBoard, UsersSysHoldsTheCallersRecordsAsTheHostFiles) {
  for (const Board* b : boards()) {
    SCOPED_TRACE(b->root);
    const Bytes& s = b->users_sys;
    const auto header = part(s, 0, users_sys_header::size);
    const auto r = user_record(s);
    uint32_t record = load(header, users_sys_header::user_record);
    // USERS.SYS and PCBOARD.SYS must name the same caller.
    ASSERT_EQ(record, load(b->pcboard_sys, pcboard_sys::user_record));
    EXPECT_EQ(load(r, users_sys_record::name), trimmed(b->user_name(record)));
    EXPECT_EQ(load(header, users_sys_header::written_flag), 0) << "not yet updated by a door";
    EXPECT_EQ(load(header, users_sys_header::fixed_record_size), users_sys_record::size);

    // The same bank record bytes as the caller's record in USERS.INF.
    const auto bank = part(s, users_sys_bank_offset(header), BankRecord::size);
    const Bytes& inf = b->users_inf;
    // door_bank_offset takes a 0-based user index, hence record − 1.
    const auto inf_bank = part(inf, valtren::testing::door_bank_offset(inf, record - 1), BankRecord::size);
    EXPECT_TRUE(std::equal(bank.begin(), bank.end(), inf_bank.begin()));
    EXPECT_EQ(load(header, users_sys_header::app_name), "PCB-VALTREN");
    // The header's offset within the record, plus the start of that record in USERS.INF, must give
    // the same place where door_bank_offset finds the bank record.
    EXPECT_EQ(load(header, users_sys_header::app_offset) +
                  users_inf_record_offset(load(inf, users_inf_header::app_count),
                                          load(inf, users_inf_header::record_size), record - 1),
              valtren::testing::door_bank_offset(inf, record - 1));

    // Some of both kinds in the balance, and not barred.
    EXPECT_GT(load(bank, bank_fields::time_balance), 0);
    EXPECT_GT(load(bank, bank_fields::bytes_balance), 0);
    EXPECT_EQ(load(bank, bank_fields::no_access), 0);

    // The caller's level is configured, with both services on.
    int level = load(r, users_sys_record::security_level);
    const ConfigRecord config = load_config_record(b->config);
    // A negative row means that the level has no entry in the configuration.
    int row = find_config_row(config, level);
    ASSERT_GE(row, 0) << "level " << level;
    EXPECT_GT(config.max_minutes_to_store[std::size_t(row)], 0);
    EXPECT_GT(config.max_bytes_to_store[std::size_t(row)], 0);
    EXPECT_EQ(load(b->users_record(record), users_file::security_level), level);

    // Day numbers read back through the door's conversion.
    Mdy expires = day_number_date(load(r, users_sys_record::registration_expires));
    // Year 127 counts from 1900; the last-on check below ignores the year.
    EXPECT_EQ(expires.month, 6);
    EXPECT_EQ(expires.day, 30);
    EXPECT_EQ(expires.year, 127);
    Mdy last_on = day_number_date(load(r, users_sys_record::last_date_on));
    EXPECT_EQ(last_on.month, 12);
    EXPECT_EQ(last_on.day, 11);
  }
}

// Expects 9 bytes in the form MM-DD-YY followed by a NUL. Only the ranges 1–12 and 1–31 are
// checked, not the length of each month.
bool valid_date_text(const std::string& d) {
  if (d[0] == '\0') return true;  // empty: the door reads it as 01-01-80
  if (d[8] != '\0' || d[2] != '-' || d[5] != '-') return false;
  int month = std::stoi(d.substr(0, 2)), day = std::stoi(d.substr(3, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

TEST_F(SampleBoard, UsersInfHasTheBankAfterAnotherApplication) {
  for (const Board* b : boards()) {
    SCOPED_TRACE(b->root);
    const Bytes& inf = b->users_inf;
    unsigned apps = load(inf, users_inf_header::app_count);
    uint32_t record_size = load(inf, users_inf_header::record_size);
    int bank_entry = -1;
    // Names are compared in capitals, and the last matching entry wins.
    for (unsigned a = 0; a < apps; ++a) {
      std::string name = load(part(inf, tpa_entry_offset(a), tpa_entry::size), tpa_entry::app_name);
      std::transform(name.begin(), name.end(), name.begin(), ::toupper);
      if (name == "PCB-VALTREN") bank_entry = static_cast<int>(a);
    }
    // An index of at least 1 means that another application's entry comes first.
    ASSERT_GE(bank_entry, 1) << "another application comes first";
    uint32_t app_offset =
        load(part(inf, tpa_entry_offset(uint64_t(bank_entry)), tpa_entry::size), tpa_entry::app_offset);
    // The bank record must lie wholly inside a user's record and after its base part.
    ASSERT_LE(app_offset + BankRecord::size, record_size);
    ASSERT_GE(app_offset, users_inf_base::size);

    const DateField dates[] = {bank_fields::date_time_stored, bank_fields::date_bytes_stored,
                               bank_fields::date_time_used, bank_fields::date_bytes_used};
    std::set<int> balances;
    int barred = 0, empty = 0;
    for (long k = 0; k < b->users; ++k) {
      const auto rec = part(inf, users_inf_record_offset(apps, record_size, uint64_t(k)), record_size);
      ASSERT_EQ(load(rec, users_inf_base::user_name), b->user_name(static_cast<uint32_t>(k + 1)))
          << "record " << k;
      const auto bank = rec.subspan(app_offset, BankRecord::size);
      for (const DateField& d : dates) {
        const DateText text = load(bank, d);
        ASSERT_TRUE(valid_date_text(std::string(text.begin(), text.end()))) << "record " << k;
      }
      balances.insert(load(bank, bank_fields::time_balance));
      barred += load(bank, bank_fields::no_access) != 0;
      // A bank record that is all zero bytes counts as empty.
      empty += std::all_of(bank.begin(), bank.end(), [](uint8_t c) { return c == 0; });
    }
    // Only a board with 1000 or more users, here the big one, is required to show this variety.
    if (b->users >= 1000) {
      EXPECT_GT(balances.size(), 20u);
      EXPECT_GT(barred, 0);
      EXPECT_GT(empty, 0);
      EXPECT_TRUE(balances.count(-1) || balances.count(-2)) << "a balance the sysop set below 0";
    }
  }
}

TEST_F(SampleBoard, NameIndexesAreSortedAndPointAtTheirUsers) {
  for (const Board* b : boards()) {
    SCOPED_TRACE(b->root);
    std::size_t total = 0;
    bool high_numbers = false;
    std::set<unsigned> seen;
    // One index file for each of the 26 letters must exist, even if it is empty.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      Bytes idx = read_bytes(b->host() / (std::string("PCBNDX.") + letter));
      ASSERT_TRUE(fs::exists(b->host() / (std::string("PCBNDX.") + letter)));
      ASSERT_EQ(idx.size() % pcbndx::size, 0u) << letter;
      std::string previous;
      for (std::size_t at = 0; at < idx.size(); at += pcbndx::size) {
        const auto entry = part(idx, at, pcbndx::size);
        unsigned record = load(entry, pcbndx::record_number);  // unsigned 16-bit
        std::string name = load(entry, pcbndx::index_name);
        // Compares the whole field width byte for byte and requires strictly increasing order, so
        // a repeated name fails as well.
        ASSERT_TRUE(previous.empty() ||
                    std::memcmp(previous.data(), name.data(), pcbndx::index_name.width) < 0)
            << letter << ": " << previous << " / " << name;
        previous = name;
        unsigned char first = name[0];
        // Names that sort below 'A' are filed in PCBNDX.A, and those above 'Z' in PCBNDX.Z.
        char filed = first <= 'A' ? 'A' : first >= 'Z' ? 'Z' : char(first);
        ASSERT_EQ(filed, letter) << name;
        ASSERT_GE(record, 1u);
        ASSERT_LE(record, unsigned(b->users));
        ASSERT_EQ(b->user_name(record), name) << "record " << record;
        // The set spans all 26 files, so a record listed under two letters fails too.
        ASSERT_TRUE(seen.insert(record).second) << "record " << record << " twice";
        // Records above 32767 need the top bit of the 16-bit field, so the big board must have
        // some and the smaller boards none.
        high_numbers |= record > 32767;
        ++total;
      }
    }
    // Every user whose number fits 16 bits is in the index, once.
    EXPECT_EQ(total, std::size_t(std::min<long>(b->users, 65535)));
    EXPECT_EQ(high_numbers, b->users > 32767);
  }
}

TEST_F(SampleBoard, PcboardDatAndConfigPointIntoTheBoard) {
  for (const Board* b : boards()) {
    SCOPED_TRACE(b->root);
    int bare_lf = 0;
    std::vector<std::string> lines = dos_lines(b->pcboard_dat, &bare_lf);
    EXPECT_EQ(bare_lf, 0);
    ASSERT_GE(lines.size(), 180u);
    // DOS paths on the drive C: that stands for the board's directory, short
    // enough for the manager's fields wherever the board is.
    const std::string host = "C:\\HOST\\";
    EXPECT_EQ(lines[27], host) << "line 28: index directory";
    EXPECT_EQ(lines[28], host + "USERS") << "line 29";
    EXPECT_EQ(lines[179], host + "USERS.INF") << "line 180";
    DriveMap drives;
    // Mapping C: to the board root makes "C:\HOST\" resolve to root/host.
    drives.set('C', b->root);
    auto on_disk = [&](const std::string& dos_path) {
      auto path = resolve_dos_path(dos_path, drives);
      EXPECT_TRUE(path.ok()) << dos_path;
      return path.ok() ? *path : fs::path();
    };
    EXPECT_EQ(on_disk(lines[28]), b->host() / "USERS");
    EXPECT_EQ(on_disk(lines[179]), b->host() / "USERS.INF");
    EXPECT_EQ(fs::file_size(on_disk(lines[28])) / users_file::size, std::size_t(b->users));
    EXPECT_EQ(on_disk(lines[27] + "PCBNDX.A"), b->host() / "PCBNDX.A");
    for (int n : {28, 29, 180}) EXPECT_LE(lines[n - 1].size(), 78u) << "line " << n;
    EXPECT_LE(lines[27].size(), 31u) << "line 28 as the host holds it";

    // The door configuration must point to the same host directory, short enough for the manager's
    // 32-place field.
    std::string pcboard_dir = load(b->config, config_fields.pcboard_dir);
    EXPECT_EQ(pcboard_dir, host);
    EXPECT_LE(pcboard_dir.size(), 32u) << "the manager's path field";
    EXPECT_EQ(on_disk(pcboard_dir + "PCBOARD.DAT"), b->host() / "PCBOARD.DAT");
  }
}

// Each name starts and ends with '@', so none can match as the beginning of another in stray_at.
const char* const macro_names[] = {"@BYTESLEFT@", "@BYTESAVAIL@", "@BYTESUSED@", "@BYTESDEP@",
                                   "@TBYTESWD@",  "@TBYTESDEP@",  "@BYTESWD@",   "@TIMELEFT@",
                                   "@MINDEP@",    "@MINAVAIL@",   "@FIRST@"};

// Every "@" in a sample text begins a well-formed colour code or a known
// macro: a typo would show up as stray text on the caller's screen.
std::string stray_at(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '@') continue;
    auto code_digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); };
    // Matches "@X" followed by two digits or capital A–F: "@X1F" is skipped, while "@X1f" is
    // reported.
    if (i + 3 < text.size() && text[i + 1] == 'X' && code_digit(text[i + 2]) && code_digit(text[i + 3])) {
      i += 3;
      continue;
    }
    bool known = false;
    for (const char* m : macro_names)
      if (text.compare(i, std::strlen(m), m) == 0) {
        // Moves to the macro's last character; the loop's ++i then steps past it.
        i += std::strlen(m) - 1;
        known = true;
        break;
      }
    if (!known) return text.substr(i, 12);
  }
  return "";
}

TEST_F(SampleBoard, SampleTextsAreCopiedAndWellFormed) {
  const char* names[] = {"VALTEXT", "WELCOME", "WELCOMEG", "LOCKOUT", "LOCKOUTG",
                         "LVLMIS",  "LVLMISG", "EVENT",    "EVENTG"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string text = read_text(small_board()->door() / name);
    // Each text is compared with its source under data/sample.
    EXPECT_EQ(text, read_text(source_texts / name)) << "copied byte for byte";
    ASSERT_FALSE(text.empty());
    int bare_lf = 0;
    std::vector<std::string> lines = dos_lines(text, &bare_lf);
    EXPECT_EQ(bare_lf, 0) << "DOS line ends";
    // The last line must also end in CR LF, so that no text trails after the final line end.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "last line ends too";
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      EXPECT_EQ(stray_at(line), "") << line;
      EXPECT_LT(line.size(), 200u) << "display pieces stay whole";
      // A remote caller gets one line end for a run of line feeds, so an
      // empty line would vanish from the screen; a blank keeps it.
      EXPECT_FALSE(line.empty()) << "line " << k + 1 << " is empty";
    }
    // Prompt lines always carry colour codes; of the display files only the
    // G versions do, the plain ones are for callers without colour.
    bool colour = std::string(name) == "VALTEXT" || std::string(name).back() == 'G';
    // "@X" appears exactly when the file is VALTEXT or its name ends in G.
    EXPECT_EQ(text.find("@X") != std::string::npos, colour);
  }
}

TEST_F(SampleBoard, ValtextHas53LinesThatFitTheLoader) {
  std::string text = read_text(small_board()->door() / "VALTEXT");
  std::vector<std::string> lines = dos_lines(text);
  ASSERT_EQ(lines.size(), 53u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_LE(lines[k].size(), 78u) << "line " << k + 1;
    EXPECT_FALSE(lines[k].empty()) << "line " << k + 1;
    // No line of VALTEXT may contain '%'.
    EXPECT_EQ(lines[k].find('%'), std::string::npos) << "line " << k + 1;
  }
  // Figures are shown where the door sets them, and only there.
  struct Want {
    int line;
    const char* has;
  };
  // Line numbers are 1-based and index lines[line − 1].
  for (Want w : {Want{34, "@MINDEP@"}, Want{39, "@MINAVAIL@"}, Want{44, "@BYTESAVAIL@"},
                 Want{45, "@BYTESWD@"}, Want{49, "@BYTESAVAIL@"}, Want{50, "@BYTESDEP@"}}) {
    EXPECT_NE(lines[w.line - 1].find(w.has), std::string::npos) << "line " << w.line;
  }
  // All other lines must contain none of the five figure macros.
  for (int k = 1; k <= 53; ++k) {
    if (k == 34 || k == 39 || k == 44 || k == 45 || k == 49 || k == 50) continue;
    for (const char* m : {"@MINDEP@", "@MINAVAIL@", "@BYTESAVAIL@", "@BYTESWD@", "@BYTESDEP@"})
      EXPECT_EQ(lines[k - 1].find(m), std::string::npos) << "line " << k << " shows a stale " << m;
  }
}

// These boards are built here rather than taken from the fixture, and are removed at the end; 300
// users gives the seeds enough records to differ.
TEST(SampleGenerator, SameSeedSameBytesOtherSeedOtherUsers) {
  Board a = make_board("a", {"--seed", "7"}, 300);
  Board b = make_board("b", {"--seed", "7"}, 300);
  Board c = make_board("c", {"--seed", "8"}, 300);
  EXPECT_EQ(a.users_file, b.users_file);
  EXPECT_EQ(a.users_inf, b.users_inf);
  EXPECT_EQ(read_bytes(a.host() / "PCBNDX.M"), read_bytes(b.host() / "PCBNDX.M"));
  EXPECT_NE(a.users_inf, c.users_inf);
  for (const Board* x : {&a, &b, &c}) fs::remove_all(x->root.parent_path());
}

TEST(SampleGenerator, EventOptionMakesAnActiveEvent) {
  Board e = make_board("event", {"--event", "21:45"}, 5);
  EXPECT_EQ(load(e.pcboard_sys, pcboard_sys::event_time), "21:45");
  EXPECT_EQ(load(e.pcboard_sys, pcboard_sys::event_active), pcboard_sys::on);
  EXPECT_EQ(load(e.pcboard_sys, pcboard_sys::event_slides), pcboard_sys::off);
  fs::remove_all(e.root.parent_path());
}

// Each bent board differs from the plain one of the same seed in its one
// file only, and in the way its option says.
TEST(SampleGenerator, VariantOptionsBendOneFileEach) {
  Board plain = make_board("plain", {}, 5);
  const auto plain_bank = part(plain.users_sys, users_sys_bank_offset(plain.users_sys), BankRecord::size);
  struct Case {
    const char* option;
    std::function<void(const Board&)> check;
  };
  const std::vector<Case> cases = {
      {"--no-conference-data",
       [&](const Board& b) {
         // With no conference data, the bank record follows the fixed record directly and matches
         // the plain board's bytes.
         EXPECT_EQ(users_sys_variable_block_length(b.users_sys), 0u);
         const auto bank = part(b.users_sys, users_sys_header::size + users_sys_record::size,
                                BankRecord::size);
         EXPECT_TRUE(std::equal(bank.begin(), bank.end(), plain_bank.begin()));
         EXPECT_EQ(b.users_sys.size(), users_sys_bank_offset(b.users_sys) + BankRecord::size);
       }},
      {"--no-bank-record",
       [&](const Board& b) {
         // Without a bank record, USERS.SYS ends at the bank offset and must be a prefix of the
         // plain board's file.
         EXPECT_EQ(b.users_sys.size(), users_sys_bank_offset(b.users_sys));
         EXPECT_TRUE(std::equal(b.users_sys.begin(), b.users_sys.end(), plain.users_sys.begin()));
       }},
      {"--bank-entry-only",
       [&](const Board& b) {
         // With only the door's own entry, each of the 5 users' bank records must still hold the
         // plain board's bytes at the offset that entry gives.
         EXPECT_EQ(load(b.users_inf, users_inf_header::app_count), 1);
         const auto entry = part(b.users_inf, tpa_entry_offset(0), tpa_entry::size);
         EXPECT_EQ(load(entry, tpa_entry::app_name), "PCB-VALTREN");
         // Every user's bank record where the one entry says.
         for (int64_t k = 0; k < 5; ++k)
           EXPECT_TRUE(std::equal(
               plain.users_inf.begin() + long(valtren::testing::door_bank_offset(plain.users_inf, k)),
               plain.users_inf.begin() + long(valtren::testing::door_bank_offset(plain.users_inf, k) +
                                              BankRecord::size),
               b.users_inf.begin() + long(valtren::testing::door_bank_offset(b.users_inf, k))))
               << k;
       }},
      {"--old-config",
       [&](const Board& b) {
         // The old configuration record has its own size; for each of its rows, the levels and
         // byte limits must match the current record.
         ASSERT_EQ(b.config.size(), OldConfigRecord::size);
         const OldConfigRecord old = load_old_config_record(b.config);
         const ConfigRecord current = load_config_record(plain.config);
         for (std::size_t i = 0; i < OldConfigRecord::rows; ++i) {
           EXPECT_EQ(old.security_levels[i], current.security_levels[i]) << i;
           EXPECT_EQ(old.max_bytes_to_store[i], current.max_bytes_to_store[i]) << i;
         }
         // The board's own host directory, whole in the old field too.
         EXPECT_EQ(load(b.config, old_config_fields.pcboard_dir), "C:\\HOST\\");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The same tag as the plain board does not clash, because each make_board call uses a new
    // mkdtemp directory.
    Board b = make_board("plain", {c.option}, 5);
    c.check(b);
    EXPECT_EQ(b.pcboard_sys, plain.pcboard_sys);
    // This option changes USERS.INF itself, so only the other cases require it to match the plain
    // board.
    if (std::string(c.option) != "--bank-entry-only") {
      EXPECT_EQ(b.users_inf, plain.users_inf);
    }
    fs::remove_all(b.root.parent_path());
  }
  fs::remove_all(plain.root.parent_path());
}

TEST(SampleGenerator, RefusesBadArguments) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  char pattern[] = "/tmp/vs_XXXXXX";
  fs::path dir = mkdtemp(pattern);
  std::string out = (dir / "board").string();
  for (const Case& c : {Case{{"--help"}, true}, Case{{"--version"}, true}, Case{{}, false},
                        Case{{out, "--users", "0"}, false}, Case{{out, "--users", "12x"}, false},
                        Case{{out, "--event", "25:00"}, false}, Case{{out, "--bogus"}, false},
                        Case{{out, "--users"}, false},
                        Case{{out, "--text-dir", (dir / "nowhere").string()}, false}}) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // Output goes to /dev/null, and a case passes when exit status 0 matches its ok flag.
    EXPECT_EQ(run(c.args) == 0, c.ok);
  }
  fs::remove_all(dir);
}

}  // namespace
