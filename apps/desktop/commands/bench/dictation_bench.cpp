#include "testing/core_rig.hpp"
#include "tq_storage/repos/audit.hpp"
#include "tq_test/bench.hpp"

namespace tq_desktop {
namespace {

TQ_BENCHMARK(RunDictationPipeline) {
  CoreRig rig;
  for (int event = 0; event < 10'000; ++event) {
    tq_test::must(rig.state().storage.with_conn([](auto& db) {
      return tq_storage::AuditRepo::append(
          db, tq_types::AuditAction::ProviderInvoked, "dictation_pipeline",
          "mode=dictate app=org.example.editor guard=allow tier=fast words=12 persisted=true");
    }));
  }
  const auto dictate = [&] {
    rig.ok(
        "run_dictation_pipeline",
        R"({"input": {"mode": "dictate", "raw_transcript": "um please send me the report by thursday, no wait, friday"}})");
  };
  return {.what = "run_dictation_pipeline, stored and audited after 10,000 events",
          .figure = tq_test::median_ms(15, dictate),
          .target = tq_test::at_most(60)};
}

}  // namespace
}  // namespace tq_desktop
