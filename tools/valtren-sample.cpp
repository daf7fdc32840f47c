// valtren-sample: lays out a complete, consistent sample board (the host's
// files and the bank's working directory) for demos, tests and benchmarks.
//
// Usage: valtren-sample DIR [--users N] [--remote] [--node N] [--seed S]
//                           [--event HH:MM] [--text-dir DIR] [--old-config]
//                           [--no-conference-data] [--no-bank-record]
//                           [--bank-entry-only]
//
// What it writes, and the choices the door, the manager and their tests
// rely on (field names are those of the tables in src/records):
//
// The host's files name their directory the way a DOS board does, as
// C:\HOST\ with the drive C: standing for DIR (VALTREN_DRIVES=C=DIR, or
// --drive C=DIR): that fits the manager's 32-place path field wherever DIR
// is, and the file layer finds HOST as host.
//
// DIR/host/
//   PCBOARD.SYS  blank pre-filled as the host does: display on, printer,
//       page bell off, caller alarm on, no sysop flag, error corrected only
//       for --remote, graphics 'Y', node chat 'A', port speed "38400",
//       connect speed "Local" (or "28800" with --remote), the caller's record
//       number, first name and password, logged on at 20:15, 60 minutes
//       allowed and left, 2048 K a day, conference 0 joined and scanned,
//       minute adjustment 0, no language extension (zeros, so the door loads
//       plain VALTEXT), the full name, node 1 (--node), event "04:00"
//       inactive (--event sets it and makes it active), event not sliding,
//       memorized message 0, port digit '0' (no port) or '1' with --remote.
//   USERS.SYS  header, fixed user record, a variable block of 50 bytes and
//       the bank record. Header: version 145, the caller's record, 10
//       entries (last-message pointers of 10 conferences) and 5 blocks of 2
//       bytes (five conference bit maps), application "PCB-VALTREN" version
//       100 of 55 bytes at the USERS.INF offset below, not yet written.
//       Fixed record: the caller's fields, day numbers in the door's
//       day-number form.
//   USERS      N records, the host's user records; names "FIRST LAST" in
//       capitals, blank-padded; dates "YYMMDD"; byte counters as BASIC
//       (MBF) reals.
//   USERS.INF  header (version 145, base part of 33 bytes, 2 applications,
//       records of 128 bytes), then two directory entries: "PCB-ONELINER"
//       (40 bytes behind the base part) and then "PCB-VALTREN" (55 bytes
//       after that), then N user records.
//   PCBNDX.A .. PCBNDX.Z  one entry per user, ascending by the blank-padded
//       name compared as unsigned bytes; a name is filed under its first
//       letter (up to "A" in A, from "Z" on in Z). Record numbers are
//       unsigned 16-bit; users past record 65535 cannot be indexed and are
//       left out of the index (counted on stderr).
//   PCBOARD.DAT  180 lines, CR LF; line 28 = C:\HOST\ (the index
//       directory, ending in "\" because the manager joins "PCBNDX." to it
//       as written), line 29 = C:\HOST\USERS, line 180 = C:\HOST\USERS.INF.
// DIR/door/  the bank's working directory
//   VALTREN.CFG  3409 bytes; rows 0-7 configure levels 10, 20, 30, 50, 100,
//       110, 5 (bytes only) and 6 (minutes only); level 15 is left out on
//       purpose. pcboard_dir is C:\HOST\, so "cd DIR/door &&
//       VALTREN_DRIVES=C=DIR valmgr" finds PCBOARD.DAT at once.
//   VALTEXT, WELCOME(G), LOCKOUT(G), LVLMIS(G), EVENT(G): copied from the
//       sample texts of the source tree, or of share/valtren for an
//       installed copy (or --text-dir).
//
// The caller is DANA SCHAEFER, security level 20, record 3 (or the last
// record of a smaller board); record 1 is the sysop. Everything else comes
// from a seeded generator: the same seed gives the same bytes.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "records/config_record.h"
#include "sample_host_files.h"
#include "sample_people.h"

namespace valtren::sample {
namespace {

namespace fs = std::filesystem;

constexpr const char* usage_text =
    "Usage: valtren-sample DIR [--users N] [--remote] [--node N] [--seed S]\n"
    "                          [--event HH:MM] [--text-dir DIR] [--old-config]\n"
    "                          [--no-conference-data] [--no-bank-record]\n"
    "                          [--bank-entry-only]\n"
    "Writes a sample PCBoard host (DIR/host) and bank directory (DIR/door).\n"
    "  --users N       users on the board (default 25, at most 1000000)\n"
    "  --remote        a caller on a modem line instead of the local console\n"
    "  --node N        node number in PCBOARD.SYS (default 1)\n"
    "  --seed S        seed of the generated users (default 1993)\n"
    "  --event HH:MM   an active, non-sliding host event at that time\n"
    "  --text-dir DIR  where VALTEXT and the display files are taken from\n"
    "Boards that are not quite right, to try the programs' answers:\n"
    "  --old-config          VALTREN.CFG in the older 15-level layout (for valconv)\n"
    "  --no-conference-data  USERS.SYS without its variable block\n"
    "  --no-bank-record      USERS.SYS ending before the bank record\n"
    "  --bank-entry-only     USERS.INF listing the bank's application alone\n";

constexpr const char* sample_texts[] = {"VALTEXT", "WELCOME", "WELCOMEG", "LOCKOUT",
                                        "LOCKOUTG", "LVLMIS", "LVLMISG", "EVENT",
                                        "EVENTG"};

struct Options {
  fs::path dir;
  long users = 25;
  uint64_t seed = 1993;
  CallSettings call;
  Variants variants;
  bool old_config = false;
  fs::path text_dir;
};

// An installed copy takes the sample texts from its share directory, found
// from where it runs so that any prefix or DESTDIR works; the copy in the
// build tree takes them from the source tree (not found through __FILE__,
// which a compiler cache with a base directory makes relative).
fs::path default_text_dir() {
  std::error_code ec;
  const fs::path program_dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (!ec && !fs::equivalent(program_dir, VALTREN_TOOLS_BUILD_DIR, ec))
    return (program_dir / VALTREN_SAMPLE_TEXTS_FROM_BIN).lexically_normal();
  return fs::path(VALTREN_SOURCE_DIR) / "data" / "sample";
}

bool parse_number(std::string_view text, long& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

bool valid_clock(std::string_view t) {
  return t.size() == 5 && t[2] == ':' && std::isdigit(static_cast<unsigned char>(t[0])) &&
         std::isdigit(static_cast<unsigned char>(t[1])) &&
         std::isdigit(static_cast<unsigned char>(t[3])) &&
         std::isdigit(static_cast<unsigned char>(t[4])) && (t[0] - '0') * 10 + (t[1] - '0') < 24 &&
         (t[3] - '0') * 10 + (t[4] - '0') < 60;
}

// 0 = go on, otherwise the exit status.
int parse_options(int argc, char** argv, Options& o) {
  o.text_dir = default_text_dir();
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "valtren-sample: %s needs a value\n", what);
        return nullptr;
      }
      return argv[++i];
    };
    long n = 0;
    if (a == "--help") {
      std::fputs(usage_text, stdout);
      return -1;
    } else if (a == "--version") {
      std::printf("valtren-sample %s\n", VALTREN_VERSION);
      return -1;
    } else if (a == "--remote") {
      o.call.remote = true;
    } else if (a == "--old-config") {
      o.old_config = true;
    } else if (a == "--no-conference-data") {
      o.variants.no_conference_data = true;
    } else if (a == "--no-bank-record") {
      o.variants.no_bank_record = true;
    } else if (a == "--bank-entry-only") {
      o.variants.bank_entry_only = true;
    } else if (a == "--users" || a == "--node" || a == "--seed") {
      const char* v = value(argv[i]);
      if (!v) return 2;
      if (!parse_number(v, n) || n < (a == "--seed" ? 0 : 1) ||
          n > (a == "--users" ? 1000000 : a == "--node" ? 255 : 0x7FFFFFFF)) {
        std::fprintf(stderr, "valtren-sample: bad value for %s: %s\n", argv[i - 1], v);
        return 2;
      }
      if (a == "--users") o.users = n;
      if (a == "--node") o.call.node = static_cast<int>(n);
      if (a == "--seed") o.seed = static_cast<uint64_t>(n);
    } else if (a == "--event") {
      const char* v = value("--event");
      if (!v) return 2;
      if (!valid_clock(v)) {
        std::fprintf(stderr, "valtren-sample: --event wants HH:MM, not %s\n", v);
        return 2;
      }
      o.call.event_time = v;
      o.call.event_active = true;
    } else if (a == "--text-dir") {
      const char* v = value("--text-dir");
      if (!v) return 2;
      o.text_dir = v;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "valtren-sample: unknown option %s\n%s", argv[i], usage_text);
      return 2;
    } else if (o.dir.empty()) {
      o.dir = a;
    } else {
      std::fprintf(stderr, "valtren-sample: only one DIR, please\n");
      return 2;
    }
  }
  if (o.dir.empty()) {
    std::fputs(usage_text, stderr);
    return 2;
  }
  return 0;
}

bool write_file(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "valtren-sample: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

bool write_file(const fs::path& path, const Bytes& bytes) {
  return write_file(path, bytes.data(), bytes.size());
}

bool write_file(const fs::path& path, const std::string& text) {
  return write_file(path, text.data(), text.size());
}

ConfigRecord make_config(const std::string& host_dir) {
  ConfigRecord c{};
  for (std::size_t i = 0; i < sample_levels.size(); ++i) {
    const LevelLimits& l = sample_levels[i];
    c.security_levels[i] = l.level;
    c.max_minutes_per_day[i] = l.max_minutes_per_day;
    c.max_minutes_to_store[i] = l.max_minutes_to_store;
    c.max_bytes_per_day[i] = l.max_bytes_per_day;
    c.max_bytes_to_store[i] = l.max_bytes_to_store;
  }
  std::memcpy(c.pcboard_dir.data(), host_dir.data(),
              std::min(host_dir.size(), c.pcboard_dir.size() - 1));
  return c;
}

// The same rows and directory in the older 15-row layout: rows past 14 and
// directory characters past 33 do not fit it.
Bytes old_config_bytes(const ConfigRecord& c) {
  const auto& f = old_config_fields;
  Bytes b(OldConfigRecord::size, 0);
  for (std::size_t i = 0; i < OldConfigRecord::rows; ++i) {
    store(b, f.security_levels[i], c.security_levels[i]);
    store(b, f.max_minutes_per_day[i], c.max_minutes_per_day[i]);
    store(b, f.max_minutes_to_store[i], c.max_minutes_to_store[i]);
    store(b, f.max_bytes_per_day[i], c.max_bytes_per_day[i]);
    store(b, f.max_bytes_to_store[i], c.max_bytes_to_store[i]);
  }
  store(b, f.pcboard_dir, std::string_view(c.pcboard_dir.data(), f.pcboard_dir.width));
  return b;
}

int generate(const Options& o) {
  std::error_code ec;
  fs::path root = fs::absolute(o.dir, ec).lexically_normal();
  fs::path host = root / "host";
  fs::path door = root / "door";
  fs::create_directories(host, ec);
  if (!ec) fs::create_directories(door, ec);
  if (ec) {
    std::fprintf(stderr, "valtren-sample: cannot create %s: %s\n", root.c_str(),
                 ec.message().c_str());
    return 1;
  }
  // The DOS name of `host` when the drive C: stands for `root`.
  const std::string host_dir = "C:\\HOST\\";

  // The users, in record order.
  const uint32_t count = static_cast<uint32_t>(o.users);
  const uint32_t caller_record = std::min<uint32_t>(3, count);
  PeopleFactory factory(o.seed);
  std::unordered_set<std::string> used{sample_caller().name, sample_sysop().name};
  Bytes users(std::size_t{count} * users_file::size);
  const std::size_t records_start = inf_records_start(o.variants);
  Bytes inf(records_start + std::size_t{count} * inf_record_size, 0);
  put_inf_header(inf, o.variants);
  std::vector<std::string> names;
  names.reserve(count);
  SampleUser caller = sample_caller();
  for (uint32_t record = 1; record <= count; ++record) {
    SampleUser u;
    if (record == caller_record) {
      u = caller;
    } else if (record == 1) {
      u = sample_sysop();
      u.password = factory.random_word(8);
    } else {
      u = factory.make_user(factory.unique_name(used));
    }
    std::size_t k = record - 1;
    put_users_record(std::span<uint8_t>(users).subspan(k * users_file::size, users_file::size),
                     u, record);
    put_inf_record(
        std::span<uint8_t>(inf).subspan(records_start + k * inf_record_size, inf_record_size),
        u);
    names.push_back(u.name);
  }

  IndexFiles index = make_index_files(names);
  bool ok = write_file(host / "PCBOARD.SYS", make_pcboard_sys(caller, caller_record, o.call)) &&
            write_file(host / "USERS.SYS", make_users_sys(caller, caller_record, o.variants)) &&
            write_file(host / "USERS", users) && write_file(host / "USERS.INF", inf) &&
            write_file(host / "PCBOARD.DAT", make_pcboard_dat(host_dir));
  for (int l = 0; ok && l < 26; ++l)
    ok = write_file(host / (std::string("PCBNDX.") + char('A' + l)), index.files[l]);
  if (!ok) return 1;

  const ConfigRecord config = make_config(host_dir);
  const ConfigBytes cfg = store_config_record(config);
  if (!(o.old_config ? write_file(door / "VALTREN.CFG", old_config_bytes(config))
                     : write_file(door / "VALTREN.CFG", cfg.data(), cfg.size())))
    return 1;
  for (const char* name : sample_texts) {
    fs::copy_file(o.text_dir / name, door / name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "valtren-sample: cannot copy %s from %s: %s (use --text-dir)\n",
                   name, o.text_dir.c_str(), ec.message().c_str());
      return 1;
    }
  }

  if (index.left_out > 0)
    std::fprintf(stderr,
                 "valtren-sample: note: %u users past record 65535 are not in the name index "
                 "(its record numbers are 16-bit)\n",
                 index.left_out);
  std::printf("Sample board in %s\n", root.c_str());
  std::printf("  host files:  %s/  (%u users, %s caller, node %d)\n", host.c_str(), count,
              o.call.remote ? "remote" : "local", o.call.node);
  std::printf("  drive map:   VALTREN_DRIVES=C=%s  (the files name the host %s)\n", root.c_str(),
              host_dir.c_str());
  std::printf("  bank door:   %s/  (VALTREN.CFG, VALTEXT, display files)\n", door.c_str());
  std::printf("  caller:      %s, record %u, security level %d\n", caller.name.c_str(),
              caller_record, caller.security_level);
  return 0;
}

}  // namespace
}  // namespace valtren::sample

int main(int argc, char** argv) {
  valtren::sample::Options options;
  int status = valtren::sample::parse_options(argc, argv, options);
  if (status != 0) return status < 0 ? 0 : status;
  return valtren::sample::generate(options);
}
