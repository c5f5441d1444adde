#include <gmock/gmock.h>

#include <format>
#include <random>

#include "harness.hpp"
#include "ledger.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_faults {
namespace {

using testing::IsEmpty;

/// A home and a data folder outside the temporary folder, where the vault would have no seal.
class FreshUser {
 public:
  std::filesystem::path data_dir() const { return home_ / "data"; }

 private:
  static tq_test::TempDir make_home() {
    const tq_test::ScopedVariable elsewhere("TMPDIR", "/dev/shm");
    return {};
  }

  const tq_test::TempDir home_ = make_home();
  const tq_test::ScopedVariable variable_{"HOME", home_.path().string()};
};

/// False when the core started and quit without making so many calls.
bool kill_at_call(const FreshUser& user, std::string_view system_call, int count) {
  auto command = tracer({"-o", "/dev/null", std::format("--trace={}", system_call),
                         std::format("--inject={}:signal=KILL:when={}", system_call, count),
                         tq_test::built_program("tq-drive"), "--data-dir", user.data_dir()});
  const auto ran = tq_test::must(tq_base::run_process(command));
  EXPECT_TRUE(ran.status.success() || ran.status.signal == SIGKILL) << ran.errors;
  return !ran.status.success();
}

TEST(Kill, InTheMidstOfWritesLosesNothingAcknowledged) {
  const FreshUser user;
  Ledger ledger;
  std::mt19937 random(std::random_device{}());
  for (int round = extent(6, 200); round > 0 && !HasFailure(); --round) {
    Driver core(user.data_dir());
    ledger.expect_sound(core);
    // This opens the pool's connections, which would otherwise take all of a short life.
    EXPECT_THAT(ledger.write_once(core), IsEmpty());
    ledger.write_until_killed(core, std::chrono::microseconds(random() % 60'000));
    if (round % 3 == 0) kill_at_call(user, "pwrite64", 1 + static_cast<int>(random() % 20));
  }
  {
    Driver core(user.data_dir());
    ledger.expect_sound(core);
  }
  ledger.expect_nothing_lost(user.data_dir());
}

// A kill by the clock would nearly always fall into the key derivation, so these fall on the calls that change files.
TEST(Kill, DuringTheVeryFirstStartLeavesAFolderThatWorks) {
  const std::vector<std::string_view> few{"rename", "fdatasync"},
      all{"mkdir", "write", "fsync", "link", "rename", "unlink", "fdatasync", "ftruncate", "pwrite64"};
  int kills = 0;
  for (const std::string_view system_call : extent(0, 1) ? all : few) {
    for (int count = 1;; count += extent(3 * count, 1 + count / 4)) {
      SCOPED_TRACE(std::format("killed at {} number {}", system_call, count));
      const FreshUser user;
      if (!kill_at_call(user, system_call, count)) break;
      ++kills;
      Ledger ledger;
      {
        Driver core(user.data_dir());
        EXPECT_THAT(ledger.write_once(core), IsEmpty());
        EXPECT_EQ(core.ok("list_tone_profiles").items().size(), 4u);
        ledger.expect_sound(core);
      }
      ledger.expect_nothing_lost(user.data_dir());
    }
  }
  EXPECT_GE(kills, 2);
  RecordProperty("kills", kills);
}

}  // namespace
}  // namespace tq_faults
