// The end signals are only noted, and wake a poll; each case runs in a child
// process, so the real handlers never touch the test program itself.
#include "platform/end_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace valtren {
namespace {

// Runs `body` in a child; its exit status (0 = every check held).
int in_child(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return 100 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(EndSignals, NotedNotActedOnAndTheFirstIsKept) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(end_signal_name(sig));
    EXPECT_EQ(in_child([sig] {
                catch_end_signals();
                if (pending_end_signal() != 0 || readable(end_signal_fd())) return 1;
                raise(sig);  // the process goes on
                raise(SIGTERM);
                if (pending_end_signal() != sig) return 2;
                if (!readable(end_signal_fd())) return 3;
                if (take_end_signal() != sig) return 4;
                if (pending_end_signal() != 0 || readable(end_signal_fd())) return 5;
                return 0;
              }),
              0);
  }
}

TEST(EndSignals, AnIgnoredHangUpStaysIgnored) {
  EXPECT_EQ(in_child([] {
              signal(SIGHUP, SIG_IGN);  // as under nohup
              catch_end_signals();
              raise(SIGHUP);
              if (pending_end_signal() != 0) return 1;
              struct sigaction now {};
              sigaction(SIGHUP, nullptr, &now);
              return now.sa_handler == SIG_IGN ? 0 : 2;
            }),
            0);
}

TEST(EndSignals, Names) {
  EXPECT_STREQ(end_signal_name(SIGTERM), "SIGTERM");
  EXPECT_STREQ(end_signal_name(SIGINT), "SIGINT");
  EXPECT_STREQ(end_signal_name(SIGHUP), "SIGHUP");
  EXPECT_STREQ(end_signal_name(SIGUSR1), "signal 10");
}

}  // namespace
}  // namespace valtren
