// The real valconv when its write fails (strace fault injection, an
// unprivileged user) and when it is killed at each of its system calls:
// VALTREN.CFG is always the old bytes or the new, and no temporary file
// outlives the run that made it or, at worst, the next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "converter/convert_config.h"
#include "run_program.h"
#include "syscall_kill.h"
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

// The built converter; each case runs it either directly or as the last argument to strace.
const std::string valconv = VALTREN_BIN_DIR "/src/converter/valconv";
const std::string cannot_create =
    "Sorry, cannot create VALTREN.CFG.  Check your HD for something!";
const std::string not_found = "Sorry, VALTREN.CFG not found.  Nothing to Update";

// An old file with two rows and a path, laid out field by field.
Bytes old_file() {
  // store places each value at its field's offset in the old layout. Two rows and the path are
  // set, so the converted file has more than row 0 to compare.
  const auto& f = old_config_fields;
  Bytes b(OldConfigRecord::size, 0);
  store(b, f.security_levels[0], 10);
  store(b, f.max_minutes_per_day[0], 30);
  store(b, f.max_bytes_to_store[0], 500000);
  store(b, f.security_levels[1], 20);
  store(b, f.max_bytes_per_day[1], INT32_MAX);
  store(b, f.pcboard_dir, "C:\\PCB\\");
  return b;
}

// The expected converted bytes, built in process by the converter's library: load the old bytes,
// convert them, store the result. The killed-run test accepts only these bytes or old_file().
Bytes new_file() {
  const auto bytes = store_config_record(convert_old_config(load_old_config_record(old_file())));
  return Bytes(bytes.begin(), bytes.end());
}

// Sorted so comparisons with a one-name vector do not depend on directory order; any leftover
// temporary shows up as an extra name.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// With no strace_args, valconv runs directly. Otherwise strace is the program, its arguments come
// first and valconv last, and the traced sanitizer options are added to the environment. `as`,
// when set, is the user id to run under.
ProgramResult run_valconv(const fs::path& dir, const std::vector<std::string>& strace_args = {},
                          std::optional<uid_t> as = std::nullopt) {
  ProgramRun run;
  run.cwd = dir;
  run.run_as = as;
  if (strace_args.empty()) {
    run.program = valconv;
  } else {
    run.program = testing::strace_program();
    run.env.push_back(testing::traced_sanitizer_options());
    run.args = strace_args;
    run.args.push_back(valconv);
  }
  return run_program(run);
}

TEST(ValconvFailures, EachSaysWhatFailedAndWhyAndLeavesTheFileAsItWas) {
  const std::string strace = testing::strace_program();
  struct Case {
    const char* why;
    std::vector<std::string> strace_args;  // empty: no strace
    bool unprivileged;
    fs::perms dir_perms, file_perms;
    std::string output;
    std::string reason;  // after "valconv: VALTREN.CFG: " (the working directory's)
  };
  // Mode 0755 lets every user enter the directory but only its owner write there. Mode 0644 lets
  // every user read the file; the last case's 0600 lets no other user read it.
  const fs::perms open = fs::perms(0755), readable = fs::perms(0644);
  // strace's inject makes the named call fail with the given error. The first three cases thus
  // fail at three steps of the write: filling the data, flushing it, and renaming it into place.
  const std::vector<Case> cases = {
      {"disk full while writing", {"-qq", "-o", "/dev/null", "-e", "inject=pwrite64:error=ENOSPC"},
       false, open, readable, cannot_create, "writing the new contents: No space left on device"},
      {"the disk fails to flush", {"-qq", "-o", "/dev/null", "-e", "inject=fsync:error=EIO"}, false,
       open, readable, cannot_create, "flushing the new contents to disk: Input/output error"},
      {"the rename is refused", {"-qq", "-o", "/dev/null", "-e", "inject=rename:error=EROFS"}, false,
       open, readable, cannot_create, "putting the new file in place: Read-only file system"},
      {"a directory the user may not write in", {}, true, open, readable, cannot_create,
       "creating the new file: Permission denied"},
      {"a file the user may not read", {}, true, open, fs::perms(0600), not_found,
       "reading: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A case needing strace or root is skipped alone, with the reason printed, so the remaining
    // cases still run.
    if (!c.strace_args.empty() && strace.empty()) {
      std::cout << "strace is not installed: skipped\n";
      continue;
    }
    if (c.unprivileged && geteuid() != 0) {
      std::cout << "needs root to run as another user: skipped\n";
      continue;
    }
    TempDir dir;
    const Bytes old = old_file();
    write_file(dir / "VALTREN.CFG", old);
    fs::permissions(dir.path(), c.dir_perms);
    fs::permissions(dir / "VALTREN.CFG", c.file_perms);
    // The unprivileged cases run as uid 65534 rather than as root, so the permission bits set
    // above apply to them.
    ProgramResult r = run_valconv(dir.path(), c.strace_args,
                                  c.unprivileged ? std::optional<uid_t>(65534) : std::nullopt);
    // Every failure exits with 1. A failed read prints the not-found message and a failed write
    // the cannot-create message.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, c.output);
    // Standard error starts with a newline, then names the file, the step that failed and the
    // system's text for the error.
    EXPECT_EQ(r.errors, "\nvalconv: VALTREN.CFG: " + c.reason + "\n");
    // The original bytes and a listing of only VALTREN.CFG show that nothing partial or temporary
    // was left.
    EXPECT_EQ(file_bytes(dir / "VALTREN.CFG"), old);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"VALTREN.CFG"});
  }
}

TEST(ValconvKilled, AtEverySystemCallLeavesOldOrNewBytesAndNoLeftoverAfterTheNextStart) {
  const std::string strace = testing::strace_program();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  TempDir top;
  const Bytes old = old_file(), fresh = new_file();

  // The reference run: its calls from the first that touches VALTREN.CFG on
  // are the kill points (before it the program has done nothing).
  fs::create_directory(top / "reference");
  write_file(top / "reference" / "VALTREN.CFG", old);
  // The trace of this run is written to the file `trace`, which read_trace turns into the list of
  // kill points.
  ProgramResult ref = run_valconv(top / "reference", {"-qq", "-o", (top / "trace").string()});
  ASSERT_EQ(ref.status, 0) << ref.errors;
  ASSERT_EQ(file_bytes(top / "reference" / "VALTREN.CFG"), fresh);
  std::vector<testing::SyscallPoint> points = testing::read_trace(top / "trace");
  auto first = std::find_if(points.begin(), points.end(), [](const testing::SyscallPoint& p) {
    return p.line.find("VALTREN.CFG") != std::string::npos;
  });
  ASSERT_NE(first, points.end());
  points.erase(points.begin(), first);
  // At least ten points are required, so a trace that recorded little of the run fails instead of
  // testing little.
  ASSERT_GE(points.size(), 10u);

  int killed = 0, left_until_next_start = 0;
  const fs::path work = top / "work";
  // Each point gets a fresh work directory holding the old file, so no run sees another's
  // leftovers.
  for (const testing::SyscallPoint& point : points) {
    SCOPED_TRACE(point.line);
    fs::remove_all(work);
    fs::create_directory(work);
    write_file(work / "VALTREN.CFG", old);
    ProgramResult r = run_valconv(work, testing::kill_at(point));
    // A kill is counted whether the result reports the signal itself or the status 128 plus
    // SIGKILL.
    if (r.signal == SIGKILL || r.status == 128 + SIGKILL) ++killed;
    const Bytes after = file_bytes(work / "VALTREN.CFG");
    // At every point the file is whole: the old bytes or the new ones, never a mix or a cut copy.
    EXPECT_TRUE(after == old || after == fresh) << after.size() << " bytes";
    // A leftover name here is only counted, not failed; the next start below must clear it.
    if (names_in(work) != std::vector<std::string>{"VALTREN.CFG"}) ++left_until_next_start;

    // The next start takes away what the killed one left, then converts
    // the old file or says the file is already converted.
    ProgramResult next = run_valconv(work);
    EXPECT_EQ(names_in(work), std::vector<std::string>{"VALTREN.CFG"});
    EXPECT_EQ(file_bytes(work / "VALTREN.CFG"), fresh) << next.output;
  }
  std::cout << points.size() << " kill points, " << killed << " runs killed, "
            << left_until_next_start << " left a named temporary until the next start\n";
  // At most two points may pass without a kill; with 12 points, at least 10 runs must have been
  // killed.
  EXPECT_GE(killed, static_cast<int>(points.size()) - 2);
}

}  // namespace
}  // namespace valtren
