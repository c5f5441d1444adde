#include "state/speech_engine.hpp"

#include "live_rig.hpp"
#include "testing/model_server.hpp"

namespace tq_desktop {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using tq_test::error_text;
using tq_test::must;
using enum tq_types::CloudProviderKind;

class SpeechEngineTest : public LiveTest {
 protected:
  void select(std::string id) { rig.state().provider_selection.lock()->active_stt_provider_id = std::move(id); }
  std::string engine_id() { return resolve_stt_backend(rig.state()).engine_id; }

  void install(const std::string& id) {
    const tq_models::InstalledModelRecord model{
        .model_id = id, .role = tq_types::ModelRole::Stt, .local_path = rig.data_dir.write(id, "weights")};
    must(rig.state().model_registry.lock()->register_installed(model));
  }
};

TEST_F(SpeechEngineTest, FallsFromTheSelectedModelToTheActiveOneToTheRecogniserButNeverToACloud) {
  add_cloud_connection(rig.state(), Deepgram, "https://example.com/v1");
  EXPECT_EQ(rig.ok("get_dashboard_snapshot")["active_stt_label"], "Apple Speech (on-device)");
  install("whisper-base");
  must(rig.state().model_registry.lock()->set_active_model(tq_types::ModelRole::Stt, "whisper-base"));
  EXPECT_EQ(engine_id(), "whisper-base");
  install("whisper-tiny.en");
  EXPECT_EQ(engine_id(), "whisper-tiny.en");
}

TEST_F(SpeechEngineTest, AModelWhoseFileIsGoneGivesWayToTheRecogniserWhichSaysSoAndTheListOffersItAgain) {
  constexpr std::string_view kNotice =
      "The Whisper Tiny file is missing, so the built-in recogniser heard this. Download it again in Models & "
      "Providers.";
  const tq_models::InstalledModelRecord model{.model_id = "whisper-tiny.en",
                                              .display_name = "Whisper Tiny (English)",
                                              .role = tq_types::ModelRole::Stt,
                                              .local_path = rig.data_dir.write("tiny.bin", "weights")};
  must(rig.state().model_registry.lock()->register_installed(model));
  must(rig.state().model_registry.lock()->set_active_model(tq_types::ModelRole::Stt, "whisper-tiny.en"));
  const auto tiny = [&] {
    for (const Json& item : rig.ok("list_models")["models"].items())
      if (item["manifest"]["id"] == "whisper-tiny.en") return item;
    return Json();
  };
  EXPECT_EQ(tiny()["file_missing"], false);
  std::filesystem::remove(model.local_path);

  const Json result = must(dictate());
  EXPECT_EQ(result["engine_notice"], kNotice);
  EXPECT_EQ(result["dictation"]["record"]["stt_provider_id"], "on_device_speech");
  EXPECT_THAT(result["dictation"]["record"]["final_text"].dump(), HasSubstr("send the report"));
  EXPECT_TRUE(tq_test::eventually([&] {
    const auto huds = bridge->snapshot().hud_history;
    return std::ranges::any_of(huds, [&](const auto& hud) { return hud.streaming_preview == kNotice; });
  }));
  EXPECT_EQ(tiny()["installed"], false);
  EXPECT_EQ(tiny()["file_missing"], true);
  EXPECT_EQ(tiny()["active"], true);
}

TEST_F(SpeechEngineTest, ASelectedConnectionThatCannotServeFailsRatherThanBeReplaced) {
  select("byok_gone");
  EXPECT_THAT(error_text(dictate()), AllOf(HasSubstr("'gone' no longer exists"), HasSubstr("Models & Providers")));
  select(add_cloud_connection(rig.state(), Anthropic, "https://example.com/v1"));
  EXPECT_THAT(error_text(dictate()), HasSubstr("cloud provider Anthropic does not support STT transcription"));
}

TEST_F(SpeechEngineTest, ACloudEngineGetsASpeechModelAndTheKeyButNothingInHollinMode) {
  std::atomic<int> status = 200;
  const tq_test::LoopbackServer server(
      [&](const auto&) { return tq_test::WireReply{status, R"({"text": "From afar"})"}; });
  select(add_cloud_connection(rig.state(), OpenAi, server.url("/v1").text()));
  EXPECT_EQ(must(dictate())["dictation"]["record"]["stt_provider_id"], "byok_open_ai");
  EXPECT_EQ(server.requests().at(0).form.at("model").content, "whisper-1");
  EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer sk-test-key-0123456789");

  status = 401;
  EXPECT_THAT(error_text(dictate()), AllOf(HasSubstr("OpenAi (open_ai)"), HasSubstr("API key")));

  rig.state().privacy_policy.lock()->air_gapped_local_only = true;
  EXPECT_THAT(error_text(dictate()), HasSubstr("Hollin Mode is on, so the recording was not sent to OpenAi (open_ai)"));
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(rig.audit_events().back().actor, "stt_router");
}

TEST_F(SpeechEngineTest, AWhisperProgramGetsTheActiveModelUnlessItsArgumentsNameOne) {
  install("whisper-base");
  must(rig.state().model_registry.lock()->set_active_model(tq_types::ModelRole::Stt, "whisper-base"));
  const std::string program = rig.data_dir.write_script("whisper", R"(printf '%s ' "$@")").string();
  const auto arguments_with = [&](std::vector<std::string> extra_args) {
    rig.state().providers.replace({{.id = "whisper-program",
                                    .display_name = "My whisper",
                                    .backend = tq_types::ProviderConfig::CliRunner{
                                        .binary_path = program, .extra_args = std::move(extra_args)}}});
    select("whisper-program");
    return must(dictate())["dictation"]["record"]["raw_transcript"].dump();
  };
  EXPECT_THAT(arguments_with({"-t", "2"}), HasSubstr("-m " + (rig.data_dir.path() / "whisper-base").string() + " -f"));
  const std::string own = arguments_with({"--model", "mine.bin"});
  EXPECT_THAT(own, Not(HasSubstr("whisper-base")));
  EXPECT_THAT(own, HasSubstr("--model mine.bin"));
}

}  // namespace
}  // namespace tq_desktop
