#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/mount.h>

#include "harness.hpp"
#include "ledger.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_faults {
namespace {

using testing::IsEmpty;
using tq_test::must;

/// Only for a process with a mount namespace of its own.
class SmallDisk {
 public:
  SmallDisk() {
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=256m") != 0) tq_test::abandon("cannot mount");
  }
  ~SmallDisk() { ::umount2(folder_.path().c_str(), MNT_DETACH); }

  std::filesystem::path data_dir() const { return folder_ / "data"; }

  void fill(std::uintmax_t free_pages = 0) const {
    const auto ballast = must(tq_base::FileDescriptor::open(folder_ / "ballast", O_WRONLY | O_CREAT | O_APPEND));
    const std::string page(4096, 'x');
    while (ballast.write_all(page)) {
    }
    std::filesystem::resize_file(folder_ / "ballast", file_size(folder_ / "ballast") - free_pages * page.size());
  }
  void make_room() const { std::filesystem::remove(folder_ / "ballast"); }

  /// The core may refuse to start, but must say so.
  void start_and_quit() const {
    const auto ran = must(tq_base::run_process({tq_test::built_program("tq-drive"), {"--data-dir", data_dir()}}));
    EXPECT_TRUE(ran.status.success() || ran.errors.contains("Quelvo could not start: ")) << ran.status.to_string();
  }

 private:
  const tq_test::TempDir folder_;
};

void expect_recovery(const SmallDisk& disk, Ledger& ledger) {
  disk.make_room();
  {
    Driver core(disk.data_dir());
    ledger.expect_sound(core);
    EXPECT_THAT(ledger.write_once(core), IsEmpty());
  }
  ledger.expect_nothing_lost(disk.data_dir());
}

TEST(FullDisk, GivesErrorsAndHarmsNothingStored) {
  if (!is_rerun()) return void(rerun_under({"unshare", {"-rm"}}));
  const SmallDisk disk;
  Ledger ledger;
  {
    Driver core(disk.data_dir());
    EXPECT_THAT(ledger.write_once(core), IsEmpty());
    // With a little room, the disk runs full at another step of a write each time.
    for (int free_pages = 0; free_pages < 60; free_pages += extent(29, 7)) {
      disk.fill(free_pages);
      for (int tries = 0; ledger.write_once(core).size() < std::size(Ledger::kKinds); ++tries)
        ASSERT_LT(tries, 2000) << "some write never fails";
      ledger.expect_sound(core);
      disk.make_room();
      EXPECT_THAT(ledger.write_once(core), IsEmpty());
    }
    disk.fill();
  }
  disk.start_and_quit();
  expect_recovery(disk, ledger);
}

TEST(FullDisk, AtTheVeryFirstStartLeavesAFolderThatWorksOnceThereIsRoom) {
  if (!is_rerun()) return void(rerun_under({"unshare", {"-rm"}}));
  for (int free_pages = 0; free_pages < 40; free_pages += extent(1 + 10 * free_pages, 1 + free_pages / 4)) {
    SCOPED_TRACE(free_pages);
    const SmallDisk disk;
    disk.fill(free_pages);
    disk.start_and_quit();
    Ledger ledger;
    expect_recovery(disk, ledger);
  }
}

}  // namespace
}  // namespace tq_faults
