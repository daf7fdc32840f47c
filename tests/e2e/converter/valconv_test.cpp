// The real valconv on real files: the conversion byte for byte, every
// message and status, and files it must leave exactly as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "records/config_record.h"
#include "run_program.h"
#include "temp_dir.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::run_program;
using testing::TempDir;
using testing::write_file;
using Bytes = std::vector<uint8_t>;

// Each run uses the built converter; the messages below are compared whole against its standard
// output.
const std::string valconv = VALTREN_BIN_DIR "/src/converter/valconv";
const std::string not_found = "Sorry, VALTREN.CFG not found.  Nothing to Update";
const std::string cannot_create =
    "Sorry, cannot create VALTREN.CFG.  Check your HD for something!";
const std::string already_current =
    "Sorry, VALTREN.CFG is already in the current layout.  Nothing to Update";
const std::string not_old = "Sorry, VALTREN.CFG is not an older configuration file.  Nothing to Update";

// One row's values, given as wide ints so config_file can narrow each to its field's type when it
// stores it.
struct Row {
  int level, minutes_per_day, minutes_to_store;
  int32_t bytes_per_day, bytes_to_store;
};

// A file of either layout laid out field by field, apart from the records'
// own load and store: `rows` from row 0, the rest zero.
template <typename Layout>
Bytes config_file(const Layout& fields, std::size_t size, const std::vector<Row>& rows,
                  std::string_view dir) {
  // The buffer has the layout's full size, so rows past rows.size() and bytes after the path stay
  // zero.
  Bytes b(size, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Each value is cast to its field's type before storing: the level to uint8_t, the minutes to
    // int16_t, the byte counts kept as int32_t.
    store(b, fields.security_levels[i], uint8_t(rows[i].level));
    store(b, fields.max_minutes_per_day[i], int16_t(rows[i].minutes_per_day));
    store(b, fields.max_minutes_to_store[i], int16_t(rows[i].minutes_to_store));
    store(b, fields.max_bytes_per_day[i], rows[i].bytes_per_day);
    store(b, fields.max_bytes_to_store[i], rows[i].bytes_to_store);
  }
  // The path goes into the layout's own pcboard_dir field. A 33-character path fills the old field
  // with no room for a zero.
  store(b, fields.pcboard_dir, dir);
  return b;
}

// The older 228-byte layout.
Bytes old_file(const std::vector<Row>& rows, std::string_view dir) {
  return config_file(old_config_fields, OldConfigRecord::size, rows, dir);
}

// The current 3409-byte layout.
Bytes new_file(const std::vector<Row>& rows, std::string_view dir) {
  return config_file(config_fields, ConfigRecord::size, rows, dir);
}

class Valconv : public ::testing::Test {
protected:
  // Runs valconv with this test's temporary directory as its working directory; each test gets a
  // fresh directory.
  ProgramResult run(std::vector<std::string> args = {}) {
    ProgramRun r;
    r.program = valconv;
    r.args = std::move(args);
    r.cwd = dir.path();
    return run_program(r);
  }
  fs::path cfg() const { return dir / "VALTREN.CFG"; }
  // Sorted names, so a leftover temporary or a missing file shows as a difference from
  // {"VALTREN.CFG"}.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (auto& e : fs::directory_iterator(dir.path())) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }

  TempDir dir;
};

TEST_F(Valconv, ConvertsThreeLevelsAndThePath) {
  // Values sit at the limits of their types: -1, 32767 and -32768 for the 16-bit minutes,
  // INT32_MAX and INT32_MIN for the byte counts. Any narrowing or sign change in the conversion
  // would show.
  const std::vector<Row> rows = {{10, 30, 60, 100000, 500000},
                                 {20, -1, 120, -2, 1000000},
                                 {30, 32767, -32768, INT32_MAX, INT32_MIN}};
  write_file(cfg(), old_file(rows, "C:\\PCB\\"));
  ProgramResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  Bytes got = file_bytes(cfg());
  ASSERT_EQ(got.size(), ConfigRecord::size);
  EXPECT_EQ(got, new_file(rows, "C:\\PCB\\"));
  // Spelled out: the path, zeros after it to the end; 252 unused rows.
  const std::string_view path = field_chars(got, config_fields.pcboard_dir.place());
  EXPECT_EQ(path.substr(0, 7), "C:\\PCB\\");
  EXPECT_TRUE(std::all_of(path.begin() + 7, path.end(), [](char b) { return b == 0; }));
  // The path field ends exactly at the file's end, so it is the record's last field.
  EXPECT_EQ(path.end(), reinterpret_cast<const char*>(got.data() + got.size())) << "the last field";
  // Rows from 3 on were not in the old file and must be zero. The 3 used and 252 unused rows make
  // ConfigRecord::rows 255.
  for (std::size_t row = 3; row < ConfigRecord::rows; ++row)
    EXPECT_EQ(load(got, config_fields.security_levels[row]), 0) << row;
  EXPECT_EQ(names(), std::vector<std::string>{"VALTREN.CFG"});
}

TEST_F(Valconv, AllFifteenRowsCopiedAndRowsFifteenOnZero) {
  std::vector<Row> rows;
  // One row per index, running from negative to positive. For example, row 0 is {1, -50, 1, -7000,
  // 3} and row 14 is {15, 90, 281, 7000, 42003}.
  for (int i = 0; i < 15; ++i)
    rows.push_back({i + 1, 10 * i - 50, 20 * i + 1, 1000 * i - 7000, 3000 * i + 3});
  write_file(cfg(), old_file(rows, "D:\\BBS\\PCB\\"));
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(file_bytes(cfg()), new_file(rows, "D:\\BBS\\PCB\\"));
}

TEST_F(Valconv, ShortFilesReadTheMissingBytesAsZero) {
  const Bytes full = old_file({{10, 30, 60, 100000, 500000}, {20, 40, 80, 200000, 900000}}, "C:\\PCB\\");
  // Lengths range from empty to 227, one short of OldConfigRecord::size. Each is taken as an old
  // file and converted as if padded with zeros.
  for (std::size_t length : {0, 1, 50, 100, 200, 227}) {
    SCOPED_TRACE(length);
    Bytes part(full.begin(), full.begin() + length);
    write_file(cfg(), part);
    ProgramResult r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    // The expected values come from padding the cut bytes back with zeros and loading each field.
    // A field cut partway keeps the bytes present and reads zero for the rest.
    Bytes padded = part;
    padded.resize(OldConfigRecord::size, 0);
    // Rebuild from the padded old bytes field by field.
    std::vector<Row> rows;
    for (std::size_t i = 0; i < OldConfigRecord::rows; ++i)
      rows.push_back({load(padded, old_config_fields.security_levels[i]),
                      load(padded, old_config_fields.max_minutes_per_day[i]),
                      load(padded, old_config_fields.max_minutes_to_store[i]),
                      load(padded, old_config_fields.max_bytes_per_day[i]),
                      load(padded, old_config_fields.max_bytes_to_store[i])});
    // The path is loaded from the same padded bytes, so a path cut short is expected shortened in
    // the new file.
    EXPECT_EQ(file_bytes(cfg()), new_file(rows, load(padded, old_config_fields.pcboard_dir)));
  }
}

TEST_F(Valconv, PathWithoutTerminatorIsCopiedWholeAndEnded) {
  // 33 characters fill the whole old field, so the old file holds no terminator after the path.
  const std::string dir33 = "C:\\A\\VERY\\LONG\\PATH\\TO\\THE\\PCB\\XY";
  ASSERT_EQ(dir33.size(), 33u);
  write_file(cfg(), old_file({{10, 1, 2, 3, 4}}, dir33));
  ASSERT_EQ(run().status, 0);
  Bytes got = file_bytes(cfg());
  EXPECT_EQ(got, new_file({{10, 1, 2, 3, 4}}, dir33));
  // Loading the new field returns all 33 characters, which holds only if a zero follows them.
  EXPECT_EQ(load(got, config_fields.pcboard_dir), dir33) << "ended by a zero";
}

TEST_F(Valconv, FilesNotInTheOlderLayoutAreLeftAlone) {
  struct Case {
    std::size_t size;
    std::string message;
  };
  // The sizes sit around both layouts: exactly the new size, one past the old, in between, one
  // either side of the new, and far larger. Only the exact new size gets the already-current
  // message.
  const std::vector<Case> cases = {
      {ConfigRecord::size, already_current},   {OldConfigRecord::size + 1, not_old},
      {1000, not_old},                         {ConfigRecord::size - 1, not_old},
      {ConfigRecord::size + 1, not_old},       {70000, not_old},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes content(c.size);
    // Varied non-zero bytes (i*7+1 wrapping at 256; i=37 gives 4) make any rewrite of the content
    // show.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 7 + 1);
    write_file(cfg(), content);
    ProgramResult r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, c.message);
    EXPECT_EQ(file_bytes(cfg()), content);
    EXPECT_EQ(names(), std::vector<std::string>{"VALTREN.CFG"});
  }
}

TEST_F(Valconv, ConvertingTwiceKeepsTheFirstResult) {
  const std::vector<Row> rows = {{10, 30, 60, 100000, 500000}};
  write_file(cfg(), old_file(rows, "C:\\PCB\\"));
  ASSERT_EQ(run().status, 0);
  // The second run meets a current-layout file and refuses it, so the first conversion's bytes
  // stay as they were.
  ProgramResult again = run();
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.output, already_current);
  EXPECT_EQ(file_bytes(cfg()), new_file(rows, "C:\\PCB\\"));
}

TEST_F(Valconv, MissingOrUnreadableFile) {
  ProgramResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, not_found);
  EXPECT_TRUE(names().empty());

  // The same not-found message is expected for a directory, and valconv must leave it a directory.
  fs::create_directory(cfg());  // a directory cannot be read as the file
  r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, not_found);
  EXPECT_TRUE(fs::is_directory(cfg()));
}

TEST_F(Valconv, FailedWriteLeavesTheOldFileWhole) {
  // The file-size limit lets the temporary be made but not filled, so the
  // write itself fails (root included).
  const Bytes old = old_file({{10, 30, 60, 100000, 500000}}, "C:\\PCB\\");
  write_file(cfg(), old);
  ProgramRun run;
  run.program = valconv;
  run.cwd = dir.path();
  // 1024 bytes lies between the old file's 228 and the new file's 3409, so reading succeeds and
  // only filling the new file fails.
  run.file_size_limit = 1024;
  ProgramResult r = run_program(run);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, cannot_create);
  EXPECT_EQ(file_bytes(cfg()), old);
  EXPECT_EQ(names(), std::vector<std::string>{"VALTREN.CFG"});
}

TEST_F(Valconv, ReadOnlyDirectoryLeavesTheOldFileWhole) {
  // Root ignores permission bits, so the program runs as an ordinary user
  // who may read the file but not write in its directory.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the converter as another user";
  const Bytes old = old_file({{10, 30, 60, 100000, 500000}}, "C:\\PCB\\");
  write_file(cfg(), old);
  fs::permissions(dir.path(), fs::perms(0755));
  fs::permissions(cfg(), fs::perms(0644));
  ProgramRun run;
  run.program = valconv;
  run.cwd = dir.path();
  // With 0755 on the directory and 0644 on the file, uid 65534 may read VALTREN.CFG but cannot
  // create anything beside it.
  run.run_as = 65534;
  ProgramResult r = run_program(run);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, cannot_create);
  EXPECT_EQ(file_bytes(cfg()), old);
  EXPECT_EQ(names(), std::vector<std::string>{"VALTREN.CFG"});
}

TEST_F(Valconv, KeepsTheFileNameCaseAndPermissions) {
  const std::vector<Row> rows = {{5, 6, 7, 8, 9}};
  // A lower-case name with mode 0604: the result must keep that exact name and mode, and no
  // upper-case VALTREN.CFG may appear.
  write_file(dir / "valtren.cfg", old_file(rows, "C:\\PCB\\"));
  fs::permissions(dir / "valtren.cfg", fs::perms(0604));
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(names(), std::vector<std::string>{"valtren.cfg"});
  EXPECT_EQ(file_bytes(dir / "valtren.cfg"), new_file(rows, "C:\\PCB\\"));
  EXPECT_EQ(fs::status(dir / "valtren.cfg").permissions(), fs::perms(0604));
}

TEST_F(Valconv, HelpAndVersionTouchNoFile) {
  const Bytes old = old_file({{10, 30, 60, 100000, 500000}}, "C:\\PCB\\");
  write_file(cfg(), old);

  // Neither answer converts: the file's bytes and the directory listing are checked after both
  // runs.
  ProgramResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "valconv " VALTREN_VERSION "\n");

  ProgramResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Usage: valconv\n", 0), 0u) << help.output;

  EXPECT_EQ(file_bytes(cfg()), old);
  EXPECT_EQ(names(), std::vector<std::string>{"VALTREN.CFG"});
}

TEST_F(Valconv, OtherArgumentsAreIgnored) {
  const std::vector<Row> rows = {{10, 30, 60, 100000, 500000}};
  write_file(cfg(), old_file(rows, "C:\\PCB\\"));
  // Arguments other than --help and --version change nothing; the conversion runs exactly as it
  // does with no arguments.
  ProgramResult r = run({"OLD.CFG", "-x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(file_bytes(cfg()), new_file(rows, "C:\\PCB\\"));
}

}  // namespace
}  // namespace valtren
