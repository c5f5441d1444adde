// What the Hub's page and a colleague's file can send, through the real dispatcher into a real database.

#include <format>

#include "target.hpp"
#include "testing/core_rig.hpp"
#include "testing/every_command.hpp"
#include "tq_base/unicode.hpp"
#include "tq_mcp/server_config.hpp"

namespace tq_fuzz {
namespace {

using tq_base::Json;
using tq_desktop::CoreRig;

/// In Hollin Mode, with the built-in provider. It is replaced now and then, before what it stores makes it slow.
CoreRig& offline_core() {
  // Not static: it must close before the exit handlers of the database library run.
  thread_local std::optional<CoreRig> rig;
  static int uses = 0;
  if (uses++ % 2000 == 0) rig.emplace();
  rig->frontend.events.replace({});
  rig->state().privacy_policy.lock()->air_gapped_local_only = true;
  rig->state().provider_selection.replace({});
  return *rig;
}

/// Whatever was accepted must read back: one bad row would take a whole page of the Hub with it.
void require_readable(CoreRig& rig, std::initializer_list<std::string_view> listings) {
  for (const std::string_view listing : listings) require(rig.call(listing).has_value());
}

/// "command {arguments}".
void run_command(std::string_view input) {
  const std::string_view command = input.substr(0, input.find(' '));
  const auto arguments = Json::parse(input.substr(command.size()));
  if (!arguments || !tq_base::is_valid_utf8(command)) return;
  // These would start any program, and walk any folder.
  if (command == "add_mcp_server") {
    if (const auto server = tq_base::from_json<tq_mcp::McpServerConfig>((*arguments)["input"]))
      static_cast<void>(tq_mcp::validate_server_definition(*server));
    return;
  }
  if (arguments->dump().contains("workspace_root") || (*arguments)["input"].is_array()) return;

  CoreRig& rig = offline_core();
  const auto answer = rig.core().dispatcher().dispatch(command, *arguments);
  if (!answer) return require(tq_base::is_valid_utf8(answer.error().message()));
  require_readable(rig, {"get_dashboard_snapshot", "list_dictionary", "list_snippets", "list_tone_profiles"});
}

void import_bundle(std::string_view input) {
  const auto bundle = Json::parse(input);
  if (!bundle) return;
  CoreRig& rig = offline_core();
  if (!rig.core().dispatcher().dispatch("import_team_bundle", Json::object({{"bundle", *bundle}}))) return;
  require_readable(rig, {"list_dictionary", "list_snippets", "list_tone_profiles", "list_writing_styles"});
  require(rig.call("export_team_bundle", R"({"bundle_name": "Again"})").has_value());
  require(rig.call("run_dictation_pipeline", R"({"input": {"mode": "dictate", "raw_transcript": "zqmark cue"}})")
              .has_value());
  rig.execute_sql(
      "DELETE FROM dictionary_entries; DELETE FROM snippets; DELETE FROM tone_profiles; DELETE FROM "
      "writing_style_profiles");
}

}  // namespace

Target ipc_target() {
  Target target{"ipc", run_command};
  for (const auto& [command, arguments] : tq_desktop::every_command(/*hollin_mode=*/true))
    target.seeds.push_back(std::format("{} {}", command, arguments));
  return target;
}

Target bundle_target() { return {"bundle", import_bundle, {tq_desktop::sample_team_bundle()}}; }

}  // namespace tq_fuzz
