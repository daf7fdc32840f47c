// Figures for the caller link: CPU used while the door waits for a key, and
// how many bytes each write system call carries when output goes out one
// character at a time.
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/wait.h"

using namespace valtren;

namespace {

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

std::unique_ptr<CallerLink> socket_pair_link(int& peer, bool telnet) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return nullptr;
  peer = fds[1];
  return std::move(open_socket_link(fds[0], telnet).link);
}

}  // namespace

int main() {
  int peer = -1;
  auto link = socket_pair_link(peer, true);
  if (!link) return 1;
  ScriptedKeyboard keyboard;

  // 1. An idle door: one wait of 5 seconds with nothing arriving.
  WallClock clock;
  double cpu_before = cpu_ms();
  int64_t wall_before = clock.monotonic_ms();
  WaitResult result = wait_for_input(link.get(), &keyboard, 5000);
  double cpu_used = cpu_ms() - cpu_before;
  std::printf("idle wait: %lld ms wall, %.3f ms CPU (goal < 10 ms), result %s\n",
              static_cast<long long>(clock.monotonic_ms() - wall_before), cpu_used,
              result == WaitResult::timeout ? "timeout" : "other");

  // 2. 2,000 characters sent one at a time, as the door's character writer
  // does (each followed by its transmit-empty check), then a wait for input.
  std::thread drain([peer] {
    char buffer[4096];
    while (read(peer, buffer, sizeof buffer) > 0) {
    }
  });
  uint64_t writes_before = link->write_calls();
  for (int i = 0; i < 2000; ++i) {
    link->send(static_cast<uint8_t>(i % 79 == 78 ? '\n' : 'A' + i % 26));
    while (!link->transmit_empty()) {
    }
  }
  wait_for_input(link.get(), &keyboard, 0);
  uint64_t writes = link->write_calls() - writes_before;
  std::printf("2000 characters one at a time: %llu write calls, %.0f bytes per write (goal >= 500)\n",
              static_cast<unsigned long long>(writes), writes ? 2000.0 / static_cast<double>(writes) : 0.0);

  link->close();
  shutdown(peer, SHUT_RDWR);
  drain.join();
  close(peer);
  return 0;
}
