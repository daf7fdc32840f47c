// DOS path texts resolved through a drive map against a small board laid
// out in memory. The resolver looks at directories, so this target works on
// files (in /dev/shm); the first line of the input is a directory and the
// rest a name, as the door joins the host directory and a file name.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/files.h"
#include "scratch_dir.h"

using namespace valtren;
namespace fs = std::filesystem;

namespace {

struct Board {
  DriveMap drives;
  fs::path c_drive;

  Board() {
    const fuzz::ScratchDir& dir = fuzz::scratch_dir();
    for (const char* d : {"c", "c/PCB", "c/pcb.old", "c/PCB/Main", "d", "d/Doors", "d/DOORS"})
      fs::create_directories(dir.file(d));
    for (const char* f : {"c/PCB/PCBOARD.DAT", "c/PCB/Users.Inf", "c/PCB/users.inf",
                          "c/PCB/Main/PCBNDX.A", "d/Doors/VALTEXT", "WORK.TXT"})
      dir.write(f, std::string_view("x"));
    c_drive = dir.file("c");
    drives.set('C', c_drive);
    drives.set('d', dir.file("d"));
    // Relative texts resolve inside the board, never in the fuzzer's own
    // directory.
    if (::chdir(dir.path().c_str()) != 0) std::abort();
  }
};

// Whether the text names something as it stands (a name too long for the
// system names nothing).
bool exists(std::string_view text) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(fs::path(text), ec));
}

bool under(const fs::path& path, const fs::path& dir) {
  auto [d, p] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
  return d == dir.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Board board;
  // NULs stay: a PCBOARD.DAT line may hold them.
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto whole = resolve_dos_path(text, board.drives);
  // A path on drive C stays on drive C unless it climbs out with "..".
  if (whole && text.size() >= 2 && (text[0] == 'C' || text[0] == 'c') && text[1] == ':' &&
      text.find("..") == std::string_view::npos && !exists(text))
    FUZZ_CHECK(under(*whole, board.c_drive));

  std::size_t line = text.find('\n');
  std::string_view dir = text.substr(0, line);
  std::string_view name = line == std::string_view::npos ? "" : text.substr(line + 1);
  (void)resolve_in_dir(dir, name, board.drives);
  return 0;
}
