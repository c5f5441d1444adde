#include <gmock/gmock.h>

#include <map>

#include "testing/core_rig.hpp"
#include "testing/overlap.hpp"
#include "tq_base/sha256.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_test/loopback_server.hpp"
#include "tq_test/whisper_model.hpp"

namespace tq_desktop {
namespace {

using testing::HasSubstr;

constexpr std::string_view kTiny = R"({"model_id": "whisper-tiny.en"})";

class ModelsTest : public testing::Test {
 protected:
  ModelsTest() {
    tiny().download_url = hub.url("/tiny.bin");
    tiny().sha256 = tq_base::sha256_hex(weights);
  }

  tq_types::ModelManifestEntry& tiny() {
    return *std::ranges::find(rig.state().model_catalog, "whisper-tiny.en", &tq_types::ModelManifestEntry::id);
  }

  Json listed_tiny() {
    const Json snapshot = rig.ok("list_models");
    return *std::ranges::find(snapshot["models"].items(), Json("whisper-tiny.en"),
                              [](const Json& item) { return item["manifest"]["id"]; });
  }

  const std::string weights = tq_test::reciting_whisper_model("Hallo.");
  std::function<void()> while_serving = [] {};
  const tq_test::LoopbackServer hub{[this](const tq_test::WireRequest&) {
    while_serving();
    return tq_test::WireReply{.body = weights};
  }};
  CoreRig rig;
};

TEST_F(ModelsTest, TwoDownloadsMakeOneTransferHoldNobodyUpAndTheModelStaysActiveUntilDeleted) {
  while_serving = [&] { EXPECT_EQ(listed_tiny()["installed"], false); };
  overlap(2, [&](int) { EXPECT_TRUE(rig.call("download_model", kTiny)); });
  EXPECT_EQ(hub.requests().size(), 1u);
  EXPECT_EQ(listed_tiny()["download_progress"], nullptr);
  // Its copy is made once the download has passed its check, and goes with the model.
  rig.state().whisper_models->wait_for_copies();
  const auto copy = tq_stt::local::quantized_copy_path(*listed_tiny()["local_path"].as_string());

  rig.ok("set_active_model", R"({"role": " stt ", "model_id": "whisper-tiny.en"})");
  rig.restart();
  EXPECT_EQ(listed_tiny()["active"], true);
  EXPECT_EQ(rig.ok("get_dashboard_snapshot")["active_stt_label"], tiny().display_name);

  const std::string path(*listed_tiny()["local_path"].as_string());
  EXPECT_EQ(std::filesystem::exists(copy), tq_stt::local::copies_pay_here());
  EXPECT_EQ(rig.ok("delete_model", kTiny)["active_stt_model_id"], nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
}

TEST_F(ModelsTest, OnlyTheModelsThatAnEngineHereRunsAreMarkedRunnable) {
  std::map<std::string, bool> runnable;
  for (const Json& item : rig.ok("list_models")["models"].items())
    runnable[std::string(*item["manifest"]["id"].as_string())] = *item["runs_here"].as_bool();
  EXPECT_TRUE(runnable.at("whisper-tiny.en"));
  EXPECT_TRUE(runnable.at("distil-whisper-large-v3"));
  for (const char* id : {"parakeet-tdt-0.6b-v3-coreml", "sherpa-onnx-streaming-zipformer-en",
                         "qwen2.5-3b-instruct-q4_k_m", "bge-small-en-v1.5-onnx", "nomic-embed-text-v1.5"})
    EXPECT_FALSE(runnable.at(id)) << id;
}

TEST_F(ModelsTest, RefusalsComeInOrderAndBeforeAnyRequest) {
  rig.state().privacy_policy.lock()->air_gapped_local_only = true;
  tiny().sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  tiny().min_ram_mb = UINT64_MAX;
  EXPECT_EQ(rig.error("download_model", R"({"model_id": "x"})"), "unknown model 'x' in curated catalog");
  EXPECT_EQ(rig.error("download_model", R"({"model_id": "qwen2.5-3b-instruct-q4_k_m"})"),
            "Quelvo has no engine for the model 'qwen2.5-3b-instruct-q4_k_m'.");
  EXPECT_THAT(rig.error("download_model", kTiny), HasSubstr("Hollin Mode"));
  EXPECT_EQ(rig.audit_events().size(), 1u);
  rig.state().privacy_policy.replace({});
  EXPECT_THAT(rig.error("download_model", kTiny), HasSubstr("does not fit host hardware: InsufficientRam {"));
  tiny().min_ram_mb = 1;
  EXPECT_THAT(rig.error("download_model", kTiny), HasSubstr("has no published SHA-256 digest"));
  EXPECT_TRUE(hub.requests().empty());
}

TEST_F(ModelsTest, SwitchingHollinModeOnEndsARunningDownload) {
  while_serving = [&] { rig.state().enforce_privacy_policy({.air_gapped_local_only = true}); };
  EXPECT_THAT(rig.error("download_model", kTiny), HasSubstr("Hollin Mode"));
  EXPECT_EQ(listed_tiny()["installed"], false);
}

TEST_F(ModelsTest, AnActivationThatCannotBeMadeOrStoredSaysSo) {
  const auto activate = R"({"role": "stt", "model_id": "whisper-tiny.en"})";
  EXPECT_EQ(rig.error("set_active_model", R"({"role": "STT", "model_id": "x"})"), "unsupported model role 'STT'");
  EXPECT_THAT(rig.error("set_active_model", activate), HasSubstr("model is not installed"));
  rig.ok("download_model", kTiny);
  EXPECT_THAT(rig.error("set_active_model", R"({"role": "fast_llm", "model_id": "whisper-tiny.en"})"),
              HasSubstr("has role 'stt'"));
  rig.break_settings();
  EXPECT_THAT(rig.error("set_active_model", activate), HasSubstr("disk is full"));
  EXPECT_EQ(listed_tiny()["active"], true);
}

}  // namespace
}  // namespace tq_desktop
