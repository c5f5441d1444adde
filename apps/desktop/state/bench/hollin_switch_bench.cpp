#include <algorithm>
#include <future>

#include "testing/core_rig.hpp"
#include "testing/model_server.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/mute_listener.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kHollinModeOn =
    R"({"policy": {"air_gapped_local_only": true, "retention_policy": "twenty_four_hours",
        "store_raw_audio_for_reprocess": false, "custom_blocked_bundles": [], "scrub_emails_in_context": false}})";

/// From the command that switches Hollin Mode on to the end of a cloud rewrite whose service had stopped answering.
double switch_to_close_ms(CoreRig& rig) {
  const tq_test::MuteListener hanging;
  const auto cloud = add_cloud_connection(rig.state(), tq_types::CloudProviderKind::OpenAi, hanging.url().text());
  rig.state().provider_selection.lock()->fast_llm_provider_id = cloud;
  auto rewrite = std::async(std::launch::async, [&] {
    return rig.call("run_dictation_pipeline", R"({"input": {"mode": "dictate", "raw_transcript": "hi"}})");
  });
  if (!hanging.wait_for_request()) tq_test::abandon("the rewrite never reached its service");
  const auto start = std::chrono::steady_clock::now();
  rig.ok("update_privacy_policy", kHollinModeOn);
  if (!hanging.wait_until_all_closed(60s)) tq_test::abandon("the rewrite's connection stayed open");
  rewrite.wait();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  rig.state().enforce_privacy_policy({});
  return took.count();
}

TQ_BENCHMARK(HollinSwitchEndsAStalledRewrite) {
  CoreRig rig;
  std::vector<double> runs;
  for (int run = 0; run < 9; ++run) runs.push_back(switch_to_close_ms(rig));
  std::ranges::nth_element(runs, runs.begin() + 4);
  return {.what = "Hollin Mode switched on to a stalled cloud rewrite's end",
          .figure = runs[4],
          .target = tq_test::at_most(500)};
}

}  // namespace
}  // namespace tq_desktop
