// A board laid out by the real sample generator in a fresh temporary
// directory: DIR/host holds the host's files, DIR/door the door's. The
// host's files name DIR/host as C:\HOST\, found through the drive map C=DIR.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "run_program.h"
#include "temp_dir.h"

namespace valtren::testing {

struct SampleBoard {
  TempDir dir;

  // users = 0 leaves the generator's own default.
  explicit SampleBoard(int users = 0) {
    ProgramRun run;
    run.program = VALTREN_BIN_DIR "/tools/valtren-sample";
    run.args = {dir.path().string()};
    if (users > 0) run.args.insert(run.args.end(), {"--users", std::to_string(users)});
    const auto result = run_program(run);
    if (result.status != 0) ADD_FAILURE() << "valtren-sample: " << result.errors;
  }

  std::filesystem::path host() const { return dir / "host"; }
  std::filesystem::path inf() const { return dir / "host" / "USERS.INF"; }
  std::filesystem::path cfg() const { return dir / "door" / "VALTREN.CFG"; }
  // The drive map the board's paths need, as VALTREN_DRIVES gives it and as
  // the process-wide map of an in-process test.
  std::string drive_list() const { return "C=" + dir.path().string(); }
  DriveMap drives() const {
    DriveMap map;
    map.set('C', dir.path());
    return map;
  }
};

}  // namespace valtren::testing
