// Switching Hollin Mode on ends each kind of request that leaves the machine while it is under way, and the reply of
// one that ends after the switch is not used.

#include <gmock/gmock.h>

#include <csignal>
#include <future>

#include "state/speech_engine.hpp"
#include "state/transcription.hpp"
#include "testing/core_rig.hpp"
#include "testing/model_server.hpp"
#include "tq_base/sha256.hpp"
#include "tq_test/loopback_server.hpp"
#include "tq_test/mute_listener.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using tq_test::error_text;
using tq_test::must;

/// Far beyond what the switch needs, and short of each request's own limits, which would end it too.
constexpr auto kWellWithin = 5s;

constexpr std::string_view kHollinModeOn =
    R"({"policy": {"air_gapped_local_only": true, "retention_policy": "twenty_four_hours",
        "store_raw_audio_for_reprocess": false, "custom_blocked_bundles": [], "scrub_emails_in_context": false}})";

struct HollinSwitchTest : testing::Test {
  /// The four kinds of request, each against a service at `base`: what the user is told at their end.
  std::string rewrite(const tq_base::Url& base) {
    select_model(add_cloud_connection(rig.state(), tq_types::CloudProviderKind::OpenAi, base.text()));
    return dictate();
  }
  std::string transcribe(const tq_base::Url& base) {
    rig.state().provider_selection.lock()->active_stt_provider_id =
        add_cloud_connection(rig.state(), tq_types::CloudProviderKind::Deepgram, base.text());
    const std::vector<float> speech(16'000, 0.1f);
    return error_text(
        transcribe_captured_audio(rig.state(), resolve_stt_backend(rig.state()), {.samples = speech}, {}));
  }
  std::string download(const tq_base::Url& base) {
    auto& tiny = *std::ranges::find(rig.state().model_catalog, "whisper-tiny.en", &tq_types::ModelManifestEntry::id);
    tiny.download_url = must(tq_base::Url::parse(std::string(base.text()) + "tiny.bin"));
    tiny.sha256 = tq_base::sha256_hex(kWeights);
    return rig.error("download_model", R"({"model_id": "whisper-tiny.en"})");
  }
  std::string ask_the_assistant(std::string_view script) {
    const auto program = folder.write_script("claude", script);
    must(rig.state().save_custom_providers(
        {{"tool", "Tool",
          tq_types::ProviderConfig::CliRunner{tq_types::CliRunnerKind::Claude, program.string(), {}, 60}}}));
    select_model("tool");
    return dictate();
  }

  void select_model(const std::string& id) {
    const auto selection = rig.state().provider_selection.lock();
    selection->fast_llm_provider_id = selection->deep_llm_provider_id = id;
  }
  std::string dictate() {
    return error_text(rig.call("run_dictation_pipeline", R"({"input": {"mode": "dictate", "raw_transcript": "hi"}})"));
  }
  void switch_hollin_mode_on() { rig.ok("update_privacy_policy", kHollinModeOn); }

  static void expect_refused(const std::string& told) { EXPECT_THAT(told, HasSubstr("Hollin Mode")); }

  static constexpr std::string_view kWeights = "weights that come too late";
  const tq_test::TempDir folder;
  CoreRig rig;
};

using Request = std::string (HollinSwitchTest::*)(const tq_base::Url&);
constexpr std::pair<const char*, Request> kRequests[] = {
    {"a cloud model's rewrite", &HollinSwitchTest::rewrite},
    {"a cloud transcription", &HollinSwitchTest::transcribe},
    {"a model download", &HollinSwitchTest::download},
};

TEST_F(HollinSwitchTest, EndsEachRequestToAServiceThatHangs) {
  for (const auto& [kind, request] : kRequests) {
    const tq_test::MuteListener hanging;
    auto told = std::async(std::launch::async, [&] { return (this->*request)(hanging.url()); });
    ASSERT_TRUE(hanging.wait_for_request()) << kind;
    switch_hollin_mode_on();
    EXPECT_TRUE(hanging.wait_until_all_closed(kWellWithin)) << kind;
    ASSERT_EQ(told.wait_for(kWellWithin), std::future_status::ready) << kind;
    expect_refused(told.get());
    rig.state().enforce_privacy_policy({});
  }
}

TEST_F(HollinSwitchTest, UsesNoReplyThatCameAfterTheSwitch) {
  for (const auto& [kind, request] : kRequests) {
    const tq_test::LoopbackServer late([&](const tq_test::WireRequest&) {
      switch_hollin_mode_on();
      return tq_test::WireReply{.body = request == &HollinSwitchTest::download
                                            ? std::string(kWeights)
                                            : R"({"choices": [{"message": {"content": "Late"}}],
                                                 "results": {"channels": [{"alternatives": [{"transcript": "Late"}]}]}})"};
    });
    expect_refused((this->*request)(late.url("/v1")));
    rig.state().enforce_privacy_policy({});
  }
}

TEST_F(HollinSwitchTest, EndsACommandLineAssistantAndUsesNoAnswerThatItGaveAfterTheSwitch) {
  const std::string started = "echo $$ > \"$0.pid.new\"; mv \"$0.pid.new\" \"$0.pid\"; ";
  const auto wait_until_started = [&] {
    return tq_test::eventually([&] { return std::filesystem::exists(folder / "claude.pid"); });
  };
  {
    auto told = std::async(std::launch::async, [&] { return ask_the_assistant(started + "exec sleep 1000"); });
    ASSERT_TRUE(wait_until_started());
    const pid_t assistant = std::stoi(must(tq_base::read_file(folder / "claude.pid")));
    switch_hollin_mode_on();
    ASSERT_EQ(told.wait_for(kWellWithin), std::future_status::ready);
    expect_refused(told.get());
    EXPECT_NE(::kill(assistant, 0), 0);
  }
  rig.state().enforce_privacy_policy({});
  std::filesystem::remove(folder / "claude.pid");
  {
    auto told = std::async(std::launch::async, [&] {
      return ask_the_assistant(started + "printf Late; while [ ! -e \"$0.go\" ]; do sleep 0.01; done");
    });
    ASSERT_TRUE(wait_until_started());
    switch_hollin_mode_on();
    folder.write("claude.go", "");
    expect_refused(told.get());
  }
}

}  // namespace
}  // namespace tq_desktop
