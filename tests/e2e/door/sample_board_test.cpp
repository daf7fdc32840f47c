// The door on the board valtren-sample lays out: the host's USERS.SYS with
// its 50-byte variable block, the sample VALTEXT and display files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "door_board.h"
#include "door_caller.h"
#include "records/bank_record.h"

namespace valtren::testing {
namespace {

namespace fs = std::filesystem;

// Builds the sample board in `dir` with the tool from the build's bin directory. Its output is
// discarded, and the result is true only when std::system returns 0.
bool make_sample(const fs::path& dir) {
  std::string command = std::string(VALTREN_BIN_DIR "/tools/valtren-sample ") + dir.string() +
                        " --remote >/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST(SampleBoard, ACallStoresMinutesBehindTheHostsVariableBlock) {
  TempDir dir;
  ASSERT_TRUE(make_sample(dir.path()));
  fs::path users = dir / "host" / "USERS.SYS";
  auto before = read_all(users);
  ASSERT_GE(before.size(), users_sys_header::size);
  // The variable block starts after the file header and the one user record. The bank record
  // follows it at the offset users_sys_bank_offset finds, and the next two asserts pin the block
  // at 50 bytes with the bank record ending the file.
  const std::size_t block_at = users_sys_header::size + users_sys_record::size;
  const auto bank_at = static_cast<std::ptrdiff_t>(users_sys_bank_offset(before));
  ASSERT_EQ(std::size_t(bank_at) - block_at, 50u) << "the sample's conference data";
  ASSERT_EQ(before.size(), std::size_t(bank_at) + BankRecord::size);
  BankBytes bytes{};
  std::copy(before.begin() + bank_at, before.end(), bytes.begin());
  int16_t balance = load_bank_record(bytes).time_balance;

  DoorRun run;
  // The door is run directly from its own directory, with the host directory and "YES" as its two
  // arguments.
  run.cwd = dir / "door";
  run.args = {(dir / "host").string(), "YES"};
  DoorCaller caller(run);
  ASSERT_TRUE(caller.expect("Dana"));  // the welcome screen greets the caller
  ASSERT_TRUE(caller.answer("go on...\x1b[0;37;40m ", "\r"));
  ASSERT_TRUE(caller.answer("your choice?\x1b[1;37;40m ", "ST\r"));
  ASSERT_TRUE(caller.answer("left in this call)?\x1b[1;37;40m ", "5\r"));
  ASSERT_TRUE(caller.expect("5\x1b[1;32;40m minutes are now safe in your account."));
  ASSERT_TRUE(caller.answer("go on...\x1b[0;37;40m ", "\r"));
  ASSERT_TRUE(caller.answer("your choice?\x1b[1;37;40m ", "Q\r"));
  EXPECT_EQ(caller.wait_exit(), 0);

  auto after = read_all(users);
  // The call must not change the file's size or the variable block. Only the bank record changes,
  // gaining the 5 minutes stored.
  ASSERT_EQ(after.size(), before.size());
  std::copy(after.begin() + bank_at, after.end(), bytes.begin());
  EXPECT_EQ(load_bank_record(bytes).time_balance, balance + 5);
  const auto block = static_cast<std::ptrdiff_t>(block_at);
  EXPECT_TRUE(std::equal(before.begin() + block, before.begin() + bank_at, after.begin() + block))
      << "the variable block is the host's";
  // The host's minute adjustment is −5, taking the stored minutes out of the call.
  EXPECT_EQ(load(read_all(dir / "host" / "PCBOARD.SYS"), pcboard_sys::minute_adjustment), -5);
}

}  // namespace
}  // namespace valtren::testing
