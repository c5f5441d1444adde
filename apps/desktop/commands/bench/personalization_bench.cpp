#include <format>
#include <thread>

#include "testing/core_rig.hpp"
#include "tq_test/bench.hpp"
#include "tq_types/team_bundle.hpp"

namespace tq_desktop {
namespace {

using tq_base::Uuid;
using tq_test::at_most;
using tq_test::median_ms;

std::string bundle_of(int records_of_each_kind) {
  tq_types::TeamBundle bundle{.bundle_name = "Team"};
  for (int index = 0; index < records_of_each_kind; ++index) {
    const std::string name = std::format("Record {}", index);
    bundle.dictionary_entries.push_back(
        {.id = Uuid::random(), .term = name, .spoken_aliases = {"an alias", "another"}});
    bundle.snippets.push_back(
        {.id = Uuid::random(), .trigger_phrase = name, .expansion_template = std::string(120, 'x')});
    bundle.tone_profiles.push_back({.id = Uuid::random(), .name = name, .custom_instructions = "Keep it short."});
    bundle.writing_styles.push_back(
        {.id = Uuid::random(), .name = name, .style_summary_prompt = std::string(120, 'x')});
  }
  return Json::object({{"bundle", tq_base::to_json(bundle)}}).dump();
}

TQ_BENCHMARK(ImportBundle) {
  CoreRig rig;
  const std::string bundle = bundle_of(1250);
  return {.what = "Importing a bundle of 5,000 records",
          .figure = median_ms(1, [&] { rig.ok("import_team_bundle", bundle); }),
          .target = at_most(1000)};
}

TQ_BENCHMARK(SlowestList) {
  CoreRig rig;
  rig.ok("import_team_bundle", bundle_of(5000));
  double slowest = 0;
  for (const auto* command : {"list_dictionary", "list_snippets", "list_tone_profiles", "list_writing_styles"}) {
    slowest = std::max(slowest, median_ms(7, [&] { rig.ok(command).dump(); }));
  }
  return {.what = "The slowest list command over 5,000 records", .figure = slowest, .target = at_most(50)};
}

TQ_BENCHMARK(CommandDuringIndexing) {
  CoreRig rig;
  const std::string root =
      Json::object({{"workspace_root", (tq_test::checkout_path() / "node_modules/zod").string()}}).dump();
  const auto dashboard = [&] { rig.ok("get_dashboard_snapshot"); };
  const double alone = median_ms(200, dashboard);
  const std::jthread indexing([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) rig.ok("index_workspace_repo", root);
  });
  return {.what = "The dashboard while a workspace is being indexed",
          .figure = median_ms(2000, dashboard),
          .reference = alone,
          .target = tq_test::at_most_beyond_reference(1)};
}

}  // namespace
}  // namespace tq_desktop
