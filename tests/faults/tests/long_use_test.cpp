#include <malloc.h>

#include "dictation/tests/live_rig.hpp"
#include "harness.hpp"

namespace tq_faults {
namespace {

using tq_test::eventually;

std::ptrdiff_t count_entries(const char* folder) {
  return std::distance(std::filesystem::directory_iterator(folder), {});
}
std::ptrdiff_t threads() { return count_entries("/proc/self/task"); }
std::ptrdiff_t descriptors() { return count_entries("/proc/self/fd"); }

class LongUse : public tq_desktop::LiveTest {
 protected:
  /// Among them are takes that are cancelled, too short, and not pasted.
  void dictate_often(int times) {
    static constexpr std::string_view kModes[] = {"dictate", "scribe", "developer", "whisper"};
    for (int take = 0; take < times; ++take) {
      bridge->refuses_paste = take % 7 == 0;
      tq_test::must(dictate(kModes[take % std::size(kModes)]));
      if (take % 10 != 0) continue;
      rig.ok("start_live_dictation");
      static_cast<void>(take % 20 ? stop() : rig.call("cancel_live_dictation"));
    }
  }

  /// Without the audit trail, the database's bounded cache, and what the rig remembers for tests.
  std::ptrdiff_t heap_bytes() {
    rig.state().audit_trail.replace({});
    rig.execute_sql("PRAGMA shrink_memory");
    rig.frontend.events.replace({});
    rig.audio->record.replace({});
    bridge->pasted.replace({});
    *bridge->edit() = {};
    const auto heap = ::mallinfo2();
    return static_cast<std::ptrdiff_t>(heap.uordblks + heap.hblkhd);
  }
};

TEST_F(LongUse, ThreadsDescriptorsAndMemoryStayFlat) {
  // The allocator's thread caches fill slowly, and would count as growth.
  if (!is_rerun()) return void(rerun_under({"env", {"GLIBC_TUNABLES=glibc.malloc.tcache_count=0"}}));
  dictate_often(40);
  const auto threads_before = threads(), descriptors_before = descriptors(), heap_before = heap_bytes();
  dictate_often(extent(150, 1000));

  EXPECT_TRUE(eventually([&] { return threads() <= threads_before; })) << threads() << " of " << threads_before;
  EXPECT_LE(descriptors(), descriptors_before);
  EXPECT_TRUE(eventually([&] { return heap_bytes() - heap_before < 32 * 1024; })) << heap_bytes() - heap_before;
}

}  // namespace
}  // namespace tq_faults
