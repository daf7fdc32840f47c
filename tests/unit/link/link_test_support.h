// Small helpers for the link tests: the far end of a link, read and written
// with plain system calls.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace valtren::link_test {

// Everything the far end can read within `wait_ms` of quiet.
inline std::string read_available(int fd, int wait_ms = 0) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, out.empty() ? wait_ms : 0) <= 0) return out;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// Reads until exactly `size` bytes came (or EOF), waiting for each at most
// `wait_ms`; what came when the wait ran out.
inline std::string read_exactly(int fd, size_t size, int wait_ms = 10000) {
  std::string out;
  while (out.size() < size) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) {
      ADD_FAILURE() << "waited " << wait_ms << " ms for byte " << out.size() + 1 << " of "
                    << size << "; none came";
      break;
    }
    char buffer[4096];
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - out.size()));
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

inline void write_text(int fd, const std::string& text) {
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

inline bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

}  // namespace valtren::link_test
