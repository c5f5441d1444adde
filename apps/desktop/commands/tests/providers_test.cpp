#include <gmock/gmock.h>

#include <format>

#include "commands/local_servers.hpp"
#include "testing/core_rig.hpp"
#include "testing/model_server.hpp"
#include "testing/overlap.hpp"
#include "tq_test/log_capture.hpp"
#include "tq_types/identity.hpp"

namespace tq_desktop {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using tq_test::error_text;
using tq_test::json;
using tq_test::must;

constexpr std::string_view kKey = "plain-looking-key-4711";

class ProvidersTest : public testing::Test {
 protected:
  CommandAnswer save(std::string_view fields) {
    Json input = Json::object({{"kind", "open_ai"}, {"account", ""}, {"api_key", kKey}});
    const Json given = json(fields);
    for (const auto& field : given.members()) input.set(field.key, field.value);
    return rig.call("save_byok_key", Json::object({{"input", input}}).dump());
  }

  CommandAnswer select(std::string_view slot, std::string_view kind, std::string_view target) {
    const Json input = Json::object({{"slot", slot}, {"provider_kind", kind}, {"target_id", target}});
    return rig.call("set_active_provider", Json::object({{"input", input}}).dump());
  }

  Json dictate() {
    return rig.ok("run_dictation_pipeline",
                  R"({"input": {"mode": "dictate", "raw_transcript": "hello"}})")["record"]["final_text"];
  }

  CoreRig rig;
};

TEST_F(ProvidersTest, AKeyReachesItsServiceAfterARestartAndShowsUpNowhereElse) {
  const tq_test::LogCapture log;
  const tq_test::LoopbackServer service(chat_reply("Hello there"));
  std::string seen = must(save(std::format(R"({{"endpoint": "{}"}})", service.url("/v1").text()))).dump();
  seen += must(save(R"({"api_key": " ", "model_name": "newer"})")).dump();
  seen += must(select(" fast_llm ", " BYOK", "openai_default")).dump();
  rig.restart();

  EXPECT_EQ(dictate(), "Hello there");
  EXPECT_THAT(*rig.ok("test_cloud_provider", R"({"provider_id": "byok_openai_default"})").as_string(),
              StartsWith("Test succeeded"));
  EXPECT_EQ(service.requests().at(0).header("authorization"), std::format("Bearer {}", kKey));
  EXPECT_EQ(json(service.requests().at(0).body)["model"], "newer");

  seen += log.text() + rig.ok("list_audit_events").dump();
  seen += must(rig.state().storage.with_conn([](auto& db) {
    return db.template query_value<std::string>("SELECT group_concat(value_json) FROM app_settings");
  }));
  for (const auto& [name, payload] : rig.frontend.events.copy()) seen += payload.dump();
  EXPECT_FALSE(seen.contains(kKey));

  EXPECT_EQ(rig.ok("delete_byok_key", R"({"kind": "open_ai", "account": ""})"), Json::array());
  EXPECT_FALSE(must(rig.state().key_store->get_secret_in_service(tq_types::kBundleIdentifier, "openai_default")));
  EXPECT_EQ(rig.ok("list_providers")["fast_llm_provider_id"], "byok_openai_default");
}

TEST_F(ProvidersTest, ABadConnectionIsRefusedAndChangesNothing) {
  const Json before = must(save(R"({"account": "work"})"));
  const std::pair<std::string, std::string_view> rows[] = {
      {R"({"account": "sqlcipher_master_key"})", "That connection name is reserved"},
      {R"({"account": "né"})", "Connection name must use 1–80"},
      {std::format(R"({{"account": "{}"}})", std::string(81, 'a')), "Connection name must use 1–80"},
      {R"({"account": "work", "kind": "groq"})", "That connection name belongs to another provider."},
      {R"({"api_key": ""})", "API key must not be empty for a new connection"},
      {R"({"endpoint": "example.com"})", "Invalid endpoint URL"},
      {R"({"endpoint": "http://127.0.0.2/v1"})", "Use an HTTPS API base URL"},
      {R"({"endpoint": "https://me@example.com/"})", "Use an HTTPS API base URL"},
      {R"({"endpoint": "https://example.com/?"})", "Use an HTTPS API base URL"},
      {R"({"model_name": "a\tb"})", "Model ID must be at most 200 characters"},
  };
  for (const auto& [fields, message] : rows) EXPECT_THAT(error_text(save(fields)), StartsWith(message));
  EXPECT_EQ(rig.error("delete_byok_key", R"({"kind": "groq", "account": "work"})"), "Cloud connection was not found");
  EXPECT_EQ(rig.ok("list_providers")["byok_keys"], before);
  EXPECT_FALSE(must(rig.state().key_store->get_secret_in_service(tq_types::kBundleIdentifier, "openai_default")));
}

TEST_F(ProvidersTest, ASlotTakesOnlyWhatCanServeIt) {
  must(save(R"({"account": "byok_work"})"));
  must(save(R"({"account": "work"})"));
  must(save(R"({"account": "ears", "model_name": "Whisper-1"})"));
  must(save(R"({"kind": "anthropic"})"));
  EXPECT_EQ(must(select("deep_llm", "byok", "byok_work"))["deep_llm_provider_id"], "byok_work");
  EXPECT_EQ(must(select("stt", "byok", "ears"))["active_stt_provider_id"], "byok_ears");

  const std::string_view rows[][4] = {
      {"Deep_LLM", "ollama", "m", "unsupported provider slot 'Deep_LLM'"},
      {"fast_llm", "ollama", " ", "target_id must not be empty"},
      {"stt", "deterministic", "", "Select a local speech model"},
      {"fast_llm", "Other", "m", "unsupported provider_kind 'other'"},
      {"fast_llm", "local_model", "m", "local model 'm' is not installed"},
      {"fast_llm", "cli", "Cursor", "unsupported CLI runner 'cursor'"},
      {"fast_llm", "byok", "home", "Cloud connection is not configured"},
      {"fast_llm", "byok", kBuiltInProviderId, "Selected connection is not a cloud provider"},
      {"fast_llm", "byok", "ears", "This provider/model does not support the selected task"},
      {"stt", "byok", "anthropic_default", "This provider/model does not support the selected task"},
  };
  for (const auto& [slot, kind, target, message] : rows)
    EXPECT_THAT(error_text(select(slot, kind, target)), StartsWith(message));
  EXPECT_EQ(rig.ok("list_providers")["fast_llm_provider_id"], kBuiltInProviderId);
}

TEST_F(ProvidersTest, AToolInTheHomeFolderIsFoundAndRunExceptInHollinMode) {
  const tq_test::TempDir home;
  const tq_test::ScopedVariable home_variable("HOME", home.path().string()), path("PATH", "/usr/bin");
  const auto tool = home.write_script(".local/bin/agy", "cat >/dev/null; echo From the tool");
  const Json gemini = rig.ok("detect_clis")[1];
  EXPECT_EQ(gemini["display_name"], "Antigravity CLI (agy)");
  EXPECT_EQ(gemini["binary_path"], tool.string());

  EXPECT_EQ(must(select("fast_llm", "cli", "Gemini"))["fast_llm_provider_id"], "cli_gemini");
  EXPECT_EQ(dictate(), "From the tool");
  rig.state().privacy_policy.lock()->air_gapped_local_only = true;
  EXPECT_THAT(rig.error("run_dictation_pipeline", R"({"input": {"mode": "dictate", "raw_transcript": "hello"}})"),
              HasSubstr("Hollin Mode"));
  EXPECT_EQ(rig.error("test_cloud_provider", R"({"provider_id": "x"})"),
            "Turn off Hollin Mode before testing a cloud provider.");
}

TEST_F(ProvidersTest, OverlappingChangesAllSurviveARestart) {
  overlap(12, [&](int index) {
    const std::string name = std::format("n{}", index);
    EXPECT_TRUE(index % 2 ? save(std::format(R"({{"account": "{}"}})", name))
                          : select(index % 4 ? "fast_llm" : "deep_llm", "ollama", name));
  });
  const Json before = rig.ok("list_providers");
  EXPECT_EQ(before["providers"].items().size(), 13u);
  rig.restart();
  EXPECT_EQ(rig.ok("list_providers"), before);
}

TEST(LocalServers, AProbeReportsEachServerAndIsRemembered) {
  const tq_test::LoopbackServer running(tq_test::WireReply{.body = R"({"models": [{"name": "small"}]})"}),
      broken(tq_test::WireReply{500});
  const tq_base::Url running_url = running.url(), broken_url = broken.url("/v1");
  KnownServer ollama = kOllama, studio = kLmStudio;
  ollama.endpoint = running_url.text();
  studio.endpoint = broken_url.text();
  LocalServers servers({ollama, studio});
  EXPECT_FALSE(servers.last_probes().at(0).reachable);

  servers.probe(/*hollin_mode=*/true, {});
  const auto probes = servers.last_probes();
  EXPECT_THAT(probes.at(0).models, testing::ElementsAre("small"));
  EXPECT_EQ(running.requests().size(), 1u) << "one request for each server";
  EXPECT_FALSE(probes.at(1).reachable);
  EXPECT_EQ(must(probes.at(1).error),
            std::format("LM Studio at http://127.0.0.1:{} did not list its models (HTTP 500 Internal Server Error).",
                        broken.port()));
}

}  // namespace
}  // namespace tq_desktop
