// The log's appender: what --log takes, the file's mode, one write per line
// (several processes at once keep whole lines), a failed write told once, a
// FIFO never waited on, and standard error held while a terminal has it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "log_lines.h"
#include "platform/append_log.h"
#include "temp_dir.h"

namespace valtren {
namespace {

namespace fs = std::filesystem;
using testing::log_file_text;
using testing::TempDir;

TEST(AppendLog, WhatTheOptionTakes) {
  using Kind = LogChoice::Kind;
  struct Case {
    const char* value;
    bool taken;
    Kind kind;
    const char* path;
  } cases[] = {
      {"-", true, Kind::standard_error, ""},      {"none", true, Kind::none, ""},
      {"/var/log/x", true, Kind::file, "/var/log/x"}, {"C:\\PCB\\V.LOG", true, Kind::file, "C:\\PCB\\V.LOG"},
      {"NONE", true, Kind::file, "NONE"},          {"", false, Kind::none, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto choice = parse_log_choice(c.value);
    ASSERT_EQ(choice.has_value(), c.taken);
    if (!choice) continue;
    EXPECT_EQ(choice->kind, c.kind);
    EXPECT_EQ(choice->path, c.path);
  }
}

TEST(AppendLog, ANewFileIs0640AndLinesAreAddedAtTheEnd) {
  TempDir dir;
  const mode_t old_mask = umask(0);
  {
    auto log = AppendLog::open(dir / "V.LOG");
    ASSERT_TRUE(log) << log.error().text;
    EXPECT_EQ(log->append("one\n"), std::nullopt);
  }
  {
    auto log = AppendLog::open(dir / "V.LOG");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->name(), (dir / "V.LOG").string());
    EXPECT_EQ(log->append("two\n"), std::nullopt);
  }
  umask(old_mask);
  EXPECT_EQ(log_file_text(dir / "V.LOG"), "one\ntwo\n");
  struct stat st {};
  ASSERT_EQ(stat((dir / "V.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The sysop's own mode on a log that exists is left alone.
  ASSERT_EQ(chmod((dir / "V.LOG").c_str(), 0664), 0);
  { ASSERT_TRUE(AppendLog::open(dir / "V.LOG")); }
  ASSERT_EQ(stat((dir / "V.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

TEST(AppendLog, TheChoicesOpenWhatTheyName) {
  TempDir dir;
  // The default name is found whatever its case, as the door's files are.
  testing::write_file(dir / "valtren.log", "old\n");
  {
    auto log = open_log({}, dir.path());
    ASSERT_TRUE(log) << log.error().text;
    log->append("new\n");
  }
  EXPECT_EQ(log_file_text(dir / "valtren.log"), "old\nnew\n");
  EXPECT_FALSE(fs::exists(dir / "VALTREN.LOG"));

  auto none = open_log({LogChoice::Kind::none, ""}, dir.path());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->enabled());
  EXPECT_EQ(none->append("dropped\n"), std::nullopt);

  auto err = open_log({LogChoice::Kind::standard_error, ""}, dir.path());
  ASSERT_TRUE(err);
  EXPECT_EQ(err->name(), "standard error");

  auto missing = open_log({LogChoice::Kind::file, (dir / "no" / "such" / "V.LOG").string()}, ".");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text,
            (dir / "no" / "such" / "V.LOG").string() +
                ": opening for appending: No such file or directory");
  auto directory = open_log({LogChoice::Kind::file, dir.path().string()}, ".");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().code, EISDIR);
}

// A FIFO nobody reads would hold a node at its start for ever.
TEST(AppendLog, AFifoWithoutAReaderIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  auto log = AppendLog::open(dir / "fifo");
  ASSERT_FALSE(log);
  EXPECT_EQ(log.error().code, ENXIO);
}

TEST(AppendLog, AFailedWriteIsToldOnceWithTheFileAndTheReason) {
  auto log = AppendLog::open("/dev/full");
  ASSERT_TRUE(log) << log.error().text;
  auto first = log->append("a line\n");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first,
            "the log /dev/full: writing a line failed: No space left on device; lines may be "
            "missing from it");
  EXPECT_EQ(log->append("another\n"), std::nullopt);
  EXPECT_EQ(log->append("and another\n"), std::nullopt);
}

// The point of the log's one write per line: nodes appending at the same
// time never cut into each other's lines.
TEST(AppendLog, ProcessesAppendingAtOnceKeepWholeLines) {
  TempDir dir;
  const fs::path path = dir / "V.LOG";
  constexpr int writers = 4, lines_each = 2000;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto log = AppendLog::open(path);
      if (!log) _exit(1);
      for (int i = 0; i < lines_each; ++i) {
        // Lines of up to 3 KiB, so a mixed write would show.
        const std::string body(std::size_t(1 + (i * 37 + w * 11) % 3000), char('a' + w));
        const std::string line = std::to_string(w) + " " + std::to_string(i) + " " + body + "\n";
        if (log->append(line)) _exit(2);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = log_file_text(path);
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  std::map<int, int> next;  // each writer's lines, in its own order
  std::size_t start = 0, count = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++count;
    int w = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &w, &i), 2) << line.substr(0, 40);
    ASSERT_TRUE(w >= 0 && w < writers);
    ASSERT_EQ(i, next[w]) << "writer " << w;
    ++next[w];
    const std::string body(std::size_t(1 + (i * 37 + w * 11) % 3000), char('a' + w));
    ASSERT_EQ(line, std::to_string(w) + " " + std::to_string(i) + " " + body);
  }
  EXPECT_EQ(count, std::size_t(writers * lines_each));
}

// With the sysop's full screen on standard error, lines wait for it to go.
TEST(AppendLog, HeldStandardErrorWritesTheLinesOnRelease) {
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_NONBLOCK), 0);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(pipe_fds[1], STDERR_FILENO), STDERR_FILENO);
  std::string got;
  char buf[256];
  {
    AppendLog log = AppendLog::standard_error();
    log.hold();
    log.append("first\n");
    log.append("second\n");
    EXPECT_LT(read(pipe_fds[0], buf, sizeof buf), 0) << "nothing while held";
    EXPECT_EQ(log.release(), std::nullopt);
    log.append("third\n");
  }
  dup2(saved, STDERR_FILENO);
  close(saved);
  ssize_t n;
  while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0) got.append(buf, std::size_t(n));
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_EQ(got, "first\nsecond\nthird\n");

  // A file is never held: its lines go out at once.
  TempDir dir;
  auto file = AppendLog::open(dir / "V.LOG");
  ASSERT_TRUE(file);
  file->hold();
  file->append("now\n");
  EXPECT_EQ(log_file_text(dir / "V.LOG"), "now\n");
}

}  // namespace
}  // namespace valtren
