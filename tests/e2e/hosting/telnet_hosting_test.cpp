// The door behind telnet as Linux hosts run it: the caller's TCP connection
// on standard input and output (inetd, systemd Accept=yes, socat EXEC) with
// --stdio --telnet, a client that negotiates as a real one, and a UTF-8
// caller with --charset utf8 or VALTREN_CHARSET.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "door_board.h"
#include "records/bank_record.h"
#include "tcp_pair.h"
#include "telnet_client.h"
#include "temp_dir.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

const std::string door_program = VALTREN_BIN_DIR "/src/door/valtren";

// The sample board in a temporary directory: host files and the door's.
struct SampleBoard {
  TempDir dir;
  // The TempDir member is declared above this one, so it is built first and the sample tool writes
  // into a directory that already exists. made is false when the tool exits nonzero, and every
  // test asserts it before touching the board.
  bool made = std::system((std::string(VALTREN_BIN_DIR "/tools/valtren-sample ") +
                           dir.path().string() + " --remote >/dev/null")
                              .c_str()) == 0;
  fs::path host() const { return dir / "host"; }
  fs::path door() const { return dir / "door"; }
  // Reads the whole of USERS.SYS, copies BankRecord::size bytes from the offset
  // users_sys_bank_offset gives, and decodes them. The tests compare this value before and after a
  // store, expecting the balance plus 5.
  int time_balance() const {
    const auto users = read_all(host() / "USERS.SYS");
    BankBytes bytes{};
    const auto at = static_cast<std::ptrdiff_t>(users_sys_bank_offset(users));
    std::copy(users.begin() + at, users.begin() + at + BankRecord::size, bytes.begin());
    return load_bank_record(bytes).time_balance;
  }
};

// The door started as inetd starts a server: `connection` is its standard
// input and output. Standard error is kept for the test.
class DoorOnConnection {
public:
  DoorOnConnection(const SampleBoard& board, int connection, std::vector<std::string> options,
                   std::vector<std::pair<std::string, std::string>> env = {}) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {door_program, board.host().string(), "YES"};
    argv.insert(argv.end(), options.begin(), options.end());
    // Taken before fork, because getpid in the child would return the child's own pid rather than
    // the test's.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      child_process::die_with_parent(parent);
      // dup2 gives the connection to the door as 0 and 1 without the close-on-exec flag, so it
      // survives execv even when the socket was made with SOCK_CLOEXEC. Each test then closes its
      // own copy, which leaves the door's end the only one.
      dup2(connection, 0);
      dup2(connection, 1);
      dup2(err[1], 2);
      if (chdir(board.door().c_str()) != 0) _exit(127);
      // Keeps the test runner's own environment from choosing the charset. Only the env list below
      // can set it, and the charset cases rely on that.
      unsetenv("VALTREN_CHARSET");
      for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> c;
      for (auto& a : argv) c.push_back(a.data());
      c.push_back(nullptr);
      execv(c[0], c.data());
      _exit(127);
    }
    // The write end must be closed here as well as in the child, or reads of the pipe would never
    // see end of file once the door has ended.
    close(err[1]);
    err_fd_ = err[0];
  }
  ~DoorOnConnection() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0) close(err_fd_);
  }
  // The exit status, or -1 when the door has not ended in `timeout_ms`.
  int wait_exit(int timeout_ms = 10000) {
    const long long deadline = child_process::steady_ms() + timeout_ms;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // A door killed by a signal is reported shell-style as 128 plus the signal, so SIGKILL
        // gives 137. -1 is kept for the time-out.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (child_process::steady_ms() > deadline) return -1;
      pollfd p{err_fd_, POLLIN, 0};
      // Draining standard error while waiting keeps a door that writes a lot there from blocking
      // on a full pipe.
      if (poll(&p, 1, 20) > 0) read_errors();  // the door's end closes it
    }
  }
  std::string errors() {
    read_errors();
    return errors_;
  }

private:
  // The zero poll timeout makes this never block. It reads only what is ready now and stops at end
  // of file or an error.
  void read_errors() {
    char buffer[1024];
    pollfd p{err_fd_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      ssize_t n = read(err_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      errors_.append(buffer, static_cast<size_t>(n));
    }
  }
  pid_t pid_ = -1;
  int err_fd_ = -1;
  bool exited_ = false;
  std::string errors_;
};

// Stores five minutes through the menu; the caller's screen is the client's.
void store_five_minutes(TelnetClient& caller) {
  // Each step waits for the prompt's exact tail, colour escape included, before typing, so no key
  // is sent before the door asks. A failed ASSERT returns only from this helper; the calling test
  // goes on to its own checks.
  ASSERT_TRUE(caller.expect("go on...\x1b[0;37;40m ")) << caller.screen();
  caller.type("\r");
  ASSERT_TRUE(caller.expect("your choice?\x1b[1;37;40m ")) << caller.screen();
  caller.type("ST\r");
  ASSERT_TRUE(caller.expect("left in this call)?\x1b[1;37;40m ")) << caller.screen();
  caller.type("5\r");
  ASSERT_TRUE(caller.expect("minutes are now safe in your account.")) << caller.screen();
  ASSERT_TRUE(caller.expect("go on...\x1b[0;37;40m ")) << caller.screen();
  caller.type("\r");
  ASSERT_TRUE(caller.expect("your choice?\x1b[1;37;40m ")) << caller.screen();
  caller.type("Q\r");
}

// True when `text` is well-formed UTF-8.
bool valid_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    // The lead byte gives the count of continuation bytes: none below 0x80, one for C2 to DF, two
    // for E0 to EF, three for F0 to F4. C0, C1, stray continuation bytes and F5 and above give -1.
    // For example, "═" is E2 95 90, and E2 gives 2.
    const int extra = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2
                    : b >= 0xF0 && b < 0xF5                ? 3
                                                           : -1;
    // For a multibyte lead, i + extra must stay inside the text. For "\xE2\x95" at i = 0, extra 2
    // is not below size 2, so the cut-off sequence is refused. For ASCII the added 1 makes the
    // test always pass.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
      return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<uint8_t>(text[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

TEST(TelnetHosting, InetdConnectionLeavesLineModeEchoesOnceAndStores) {
  SampleBoard board;
  ASSERT_TRUE(board.made);
  const int balance = board.time_balance();
  TcpPair tcp;
  ASSERT_GE(tcp.host, 0);
  // --console none, because no sysop terminal exists here. The door's copy of tcp.host is the one
  // that stays open after the next line.
  DoorOnConnection door(board, tcp.host, {"--stdio", "--telnet", "--console", "none"});
  close(tcp.host);
  TelnetClient caller(tcp.caller);

  ASSERT_TRUE(caller.expect("Dana")) << caller.screen();
  // By the time "Dana" shows, the server's WILL ECHO and WILL SGA must have been read, since
  // negotiation bytes arrive in the same stream ahead of that text.
  EXPECT_TRUE(caller.character_mode()) << "the client stayed in line mode";
  EXPECT_TRUE(caller.server_will(TelnetClient::binary) && caller.client_will(TelnetClient::binary))
      << "binary agreed both ways";
  store_five_minutes(caller);
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  EXPECT_EQ(board.time_balance(), balance + 5);

  // Each answer shows once: the door's echo, and nothing of the client's own.
  const std::string& screen = caller.screen();
  // In character mode the client adds no local echo, because type writes to the screen only while
  // the server does not echo. So this text can come only from the door's echo.
  EXPECT_NE(screen.find("your choice?\x1b[1;37;40m ST\r\n"), std::string::npos);
  EXPECT_NE(screen.find("left in this call)?\x1b[1;37;40m 5\r\n"), std::string::npos)
      << screen.substr(screen.find("left in this call)?"), 40);
  EXPECT_EQ(screen.find("ST\r\nST"), std::string::npos) << "the answer shown twice";
  EXPECT_EQ(screen.find("5\r\n5"), std::string::npos) << "the answer shown twice";
  // The client offered WILL NAWS in its constructor. refused is set only when the server answers
  // DONT.
  EXPECT_TRUE(caller.refused(TelnetClient::naws)) << "options the door does not speak are refused";
}

TEST(TelnetHosting, Utf8CallerSeesFramesAndTypesBackCp437) {
  SampleBoard board;
  ASSERT_TRUE(board.made);
  int pair[2];
  // A Unix stream pair carries the same telnet bytes as TCP, so no port is needed.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  DoorOnConnection door(board, pair[1],
                        {"--stdio", "--telnet", "--charset", "utf8", "--console", "none"});
  close(pair[1]);
  TelnetClient caller(pair[0]);

  ASSERT_TRUE(caller.expect("Dana")) << caller.screen();
  ASSERT_TRUE(caller.expect("go on...\x1b[0;37;40m ")) << caller.screen();
  // The welcome screen's frame and shades, as a UTF-8 terminal shows them.
  EXPECT_NE(caller.screen().find("═"), std::string::npos) << caller.screen();
  EXPECT_NE(caller.screen().find("░"), std::string::npos) << caller.screen();
  EXPECT_EQ(caller.screen().find('\xcd'), std::string::npos) << "no raw CP437 frame byte";
  caller.type("\r");
  ASSERT_TRUE(caller.expect("your choice?\x1b[1;37;40m "));
  // é arrives as one CP437 key, which an answer refuses with one bell (two
  // raw UTF-8 bytes would ring twice); € has no CP437 form and comes as '?'.
  caller.type("é€\r");
  ASSERT_TRUE(caller.expect("your choice?\x1b[1;37;40m ")) << caller.screen();
  // skipped holds what came between the previous prompt and the repeated one. It must start with
  // the single bell and the '?' echo.
  EXPECT_EQ(caller.skipped().rfind("\a?\r\n", 0), 0u)
      << "after the choice prompt: " << caller.skipped().substr(0, 20);
  caller.type("Q\r");
  EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  // Reading to the end makes valid_utf8 also cover what came after the last expect, such as the
  // goodbye.
  caller.read_to_end();
  EXPECT_TRUE(valid_utf8(caller.screen())) << "every byte the caller got is UTF-8";
}

TEST(TelnetHosting, EnvironmentChoosesTheCharsetAndTheOptionWins) {
  struct Case {
    const char* why;
    std::vector<std::string> options;
    std::string env;
    bool utf8;
  } cases[] = {
      {"VALTREN_CHARSET=utf8", {}, "utf8", true},
      {"--charset cp437 over VALTREN_CHARSET=utf8", {"--charset", "cp437"}, "utf8", false},
      {"--charset utf8 over VALTREN_CHARSET=cp437", {"--charset", "utf8"}, "cp437", true},
      {"neither: cp437", {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SampleBoard board;
    ASSERT_TRUE(board.made);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    std::vector<std::string> options = {"--stdio", "--telnet", "--console", "none"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    std::vector<std::pair<std::string, std::string>> env;
    // An empty env string means the variable stays unset, since the child removes it first, rather
    // than being set to empty.
    if (!c.env.empty()) env.emplace_back("VALTREN_CHARSET", c.env);
    DoorOnConnection door(board, pair[1], options, env);
    close(pair[1]);
    TelnetClient caller(pair[0]);
    ASSERT_TRUE(caller.expect("go on...\x1b[0;37;40m ")) << caller.screen();
    EXPECT_EQ(caller.screen().find("═") != std::string::npos, c.utf8);
    EXPECT_EQ(caller.screen().find('\xcd') != std::string::npos, !c.utf8);
    caller.type("\r");
    ASSERT_TRUE(caller.expect("your choice?\x1b[1;37;40m "));
    caller.type("Q\r");
    EXPECT_EQ(door.wait_exit(), 0) << door.errors();
  }
}

TEST(TelnetHosting, AnUnknownCharsetInTheEnvironmentIsRefused) {
  SampleBoard board;
  ASSERT_TRUE(board.made);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  DoorOnConnection door(board, pair[1], {"--stdio", "--telnet", "--console", "none"},
                        {{"VALTREN_CHARSET", "latin1"}});
  close(pair[1]);
  // The door refuses before any talk with the caller. No TelnetClient owns pair[0], so the test
  // closes it itself.
  EXPECT_EQ(door.wait_exit(), 2);
  EXPECT_EQ(door.errors(), "valtren: VALTREN_CHARSET must be cp437 or utf8, not \"latin1\"\n");
  close(pair[0]);
}

// The socat recipe of the hosting guide, run as written there: socat
// listens, forks and hands each caller to the door on its standard input
// and output.
TEST(TelnetHosting, SocatRecipeTakesACallerEndToEnd) {
  if (access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed (./run test installs it)";
  SampleBoard board;
  ASSERT_TRUE(board.made);
  const int balance = board.time_balance();
  // A free loopback port: the kernel picks one, socat takes it over.
  int port = 0;
  {
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // Binding port 0 lets the kernel choose a free loopback port, and getsockname reads the chosen
    // port back.
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&a), &length), 0);
    port = ntohs(a.sin_port);
    close(probe);
  }
  const std::string listen =
      "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork";
  // socat runs this command for each accepted connection, with the connection as its standard
  // input and output. The working directory comes from the chdir in the child.
  const std::string exec = "EXEC:" + door_program + " " + board.host().string() +
                           " YES --stdio --telnet --console none";
  const pid_t parent = getpid();
  const pid_t socat = fork();
  ASSERT_GE(socat, 0);
  if (socat == 0) {
    child_process::die_with_parent(parent);
    if (chdir(board.door().c_str()) != 0) _exit(127);
    unsetenv("VALTREN_CHARSET");
    // socat's own standard input and output go to /dev/null; its standard error stays with the
    // test's.
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    execl("/usr/bin/socat", "socat", listen.c_str(), exec.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  struct Stop {
    pid_t pid;
    // Runs on every exit from the test, including a failed ASSERT, so socat is stopped and reaped.
    ~Stop() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop{socat};

  // Connects once socat listens (it may not yet), within ten seconds.
  int fd = -1;
  for (const long long deadline = child_process::steady_ms() + 10000;
       fd < 0 && child_process::steady_ms() < deadline;) {
    // A fresh socket for each attempt, because the failed one is closed. The poll on zero
    // descriptors serves as a 20 ms wait before trying again.
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
      pollfd none{-1, 0, 0};
      poll(&none, 0, 20);  // socat is starting: look again shortly
    }
  }
  ASSERT_GE(fd, 0) << "socat never listened on port " << port;
  TelnetClient caller(fd);
  ASSERT_TRUE(caller.expect("Dana")) << caller.screen();
  EXPECT_TRUE(caller.character_mode());
  store_five_minutes(caller);
  // Ends only when the connection closes, which happens after the door exits and socat lets go of
  // the connection.
  EXPECT_TRUE(caller.read_to_end()) << "the door ends the connection when the call ends";
  EXPECT_EQ(board.time_balance(), balance + 5);
}

}  // namespace
}  // namespace valtren::testing
