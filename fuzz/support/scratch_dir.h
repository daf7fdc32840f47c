// A directory in memory (/dev/shm, else the temporary directory) for the
// parsers that can only read a file; one per fuzz process, removed at exit.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace valtren::fuzz {

class ScratchDir {
public:
  ScratchDir() {
    // VALTREN_FUZZ_SCRATCH lets ./run fuzz remove what a crashed run left.
    const char* bases[] = {std::getenv("VALTREN_FUZZ_SCRATCH"), "/dev/shm", std::getenv("TMPDIR"),
                           "/tmp"};
    for (const char* base : bases) {
      if (!base) continue;
      std::string pattern = std::string(base) + "/valtren-fuzz.XXXXXX";
      if (mkdtemp(pattern.data())) {
        path_ = pattern;
        return;
      }
    }
    std::perror("valtren fuzz: no scratch directory");
    std::abort();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  // The file `name` made to hold exactly `bytes`. A failure here is the
  // harness's, not the parser's: it stops the run loudly.
  void write(std::string_view name, std::span<const uint8_t> bytes) const {
    std::string p = file(name);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("open", p);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) fail("write", p);
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  void write(std::string_view name, std::string_view text) const {
    write(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  // The whole file, or nothing when it is missing.
  std::vector<uint8_t> read(std::string_view name) const {
    std::vector<uint8_t> out;
    int fd = ::open(file(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    uint8_t buffer[8192];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return out;
  }

  void remove(std::string_view name) const { ::unlink(file(name).c_str()); }

private:
  [[noreturn]] static void fail(const char* what, const std::string& path) {
    std::perror((std::string("valtren fuzz: ") + what + " " + path).c_str());
    std::abort();
  }
  std::string path_;
};

// The process's one scratch directory.
inline ScratchDir& scratch_dir() {
  static ScratchDir dir;
  return dir;
}

}  // namespace valtren::fuzz
