#include "testing/outbound_requests.hpp"

#include "state/speech_engine.hpp"
#include "state/transcription.hpp"
#include "testing/model_server.hpp"
#include "tq_base/sha256.hpp"

namespace tq_desktop {
namespace {

using tq_test::error_text;
using tq_test::must;

/// In place of one that an earlier request made, which pointed elsewhere.
std::string connect(AppState& state, tq_types::CloudProviderKind kind, const tq_base::Url& base) {
  std::erase_if(*state.byok_metadata.lock(),
                [&](const ByokKeyMetadata& connection) { return connection.kind == kind; });
  return add_cloud_connection(state, kind, base.text());
}

}  // namespace

std::string OutboundRequests::rewrite(const tq_base::Url& base) {
  select_model(connect(rig_.state(), tq_types::CloudProviderKind::OpenAi, base));
  return dictate();
}

std::string OutboundRequests::transcribe(const tq_base::Url& base) {
  AppState& state = rig_.state();
  state.provider_selection.lock()->active_stt_provider_id = connect(state, tq_types::CloudProviderKind::Deepgram, base);
  const std::vector<float> speech(tq_types::kSpeechSampleRate, 0.1f);
  return error_text(transcribe_captured_audio(state, resolve_stt_backend(state), {.samples = speech}, {}));
}

std::string OutboundRequests::download(const tq_base::Url& base) {
  auto& tiny = *std::ranges::find(rig_.state().model_catalog, "whisper-tiny.en", &tq_types::ModelManifestEntry::id);
  tiny.download_url = must(tq_base::Url::parse(std::string(base.text()) + "tiny.bin"));
  tiny.sha256 = tq_base::sha256_hex(kWeights);
  return rig_.error("download_model", R"({"model_id": "whisper-tiny.en"})");
}

std::string OutboundRequests::ask_the_assistant(std::string_view script) {
  const auto program = folder.write_script("claude", script);
  must(rig_.state().save_custom_providers(
      {{"tool", "Tool",
        tq_types::ProviderConfig::CliRunner{tq_types::CliRunnerKind::Claude, program.string(), {}, 60}}}));
  select_model("tool");
  return dictate();
}

void OutboundRequests::switch_hollin_mode_on() {
  rig_.ok("update_privacy_policy",
          R"({"policy": {"air_gapped_local_only": true, "retention_policy": "twenty_four_hours",
              "store_raw_audio_for_reprocess": false, "custom_blocked_bundles": [], "scrub_emails_in_context": false}})");
}

void OutboundRequests::switch_hollin_mode_off() { rig_.state().enforce_privacy_policy({}); }

void OutboundRequests::select_model(const std::string& id) {
  const auto selection = rig_.state().provider_selection.lock();
  selection->fast_llm_provider_id = selection->deep_llm_provider_id = id;
}

std::string OutboundRequests::dictate() {
  return error_text(rig_.call("run_dictation_pipeline", R"({"input": {"mode": "dictate", "raw_transcript": "hi"}})"));
}

}  // namespace tq_desktop
