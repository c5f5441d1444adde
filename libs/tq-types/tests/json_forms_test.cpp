#include "tq_test/check.hpp"
#include "tq_types/analytics.hpp"
#include "tq_types/audit.hpp"
#include "tq_types/dictation.hpp"
#include "tq_types/models.hpp"
#include "tq_types/notetaker.hpp"
#include "tq_types/team_bundle.hpp"

#define ID R"("67e55044-10b1-426f-9247-bb680e5fe0c8")"
#define TIME R"("2026-03-01T12:00:00.120Z")"

namespace tq_types {
namespace {

using tq_base::from_json_text;
using tq_base::to_json;
using tq_test::error_text;
using tq_test::must;

/// The same keys in the same order come back.
template <class Record>
void expect_form(std::string_view text) {
  EXPECT_EQ(to_json(must(from_json_text<Record>(text))).dump(), tq_test::json(text).dump());
}

TEST(JsonForms, ProvidersAndModels) {
  expect_form<std::vector<ProviderConfig>>(R"([
    {"backend":"local_model","id":"a","display_name":"A","engine":"fluid_audio_core_ml","model_id":"m",
     "local_path":"/m","sha256":"00","use_gpu_metal":true},
    {"backend":"local_server","id":"b","display_name":"B","kind":"open_ai_compatible","endpoint":"http://localhost/",
     "model_name":"m"},
    {"backend":"cli_runner","id":"c","display_name":"C","kind":"codex","binary_path":"/c","extra_args":["-q"],
     "timeout_secs":9},
    {"backend":"byok_cloud","id":"d","display_name":"D","kind":"assembly_ai","endpoint":"https://example.com/v2",
     "model_name":"m","keychain_ref":{"service":"s","account":"a"}},
    {"backend":"mcp_client","id":"e","display_name":"E","server_command":"e","server_args":[],
     "require_confirmation":true,"is_remote":false}])");
  expect_form<std::vector<ModelFitStatus>>(R"(["optimal",
    {"tight_fit":{"available_ram_mb":1,"recommended_ram_mb":2}},
    {"insufficient_ram":{"available_ram_mb":1,"required_ram_mb":2}},
    {"insufficient_disk":{"available_disk_mb":1,"required_disk_mb":2}}])");
  expect_form<HardwareSpecs>(
      R"({"total_ram_mb":3,"available_ram_mb":2,"available_disk_mb":1,"is_apple_silicon":false})");
  expect_form<ModelManifestEntry>(R"({"id":"m","display_name":"M","role":"llm_cleanup","engine":"llama_cpp",
    "version":"1","license_spdx":"MIT","download_url":"https://example.com/m","sha256":"00","download_size_mb":1,
    "min_ram_mb":2,"recommended_ram_mb":3,"disk_required_mb":4,"supports_whisper_mode":true,"languages":["en"]})");
}

TEST(JsonForms, AProvidersTagMayStandAnywhereButMustBeThere) {
  const auto written =
      R"({"backend":"local_server","id":"b","display_name":"B","kind":"ollama","endpoint":"http://host/","model_name":"m"})";
  for (const auto* text : {R"(["local_server","b","B","ollama","http://HOST","m"])",
                           R"({"id":"b","display_name":"B","kind":"ollama","endpoint":"http://host","model_name":"m",
                               "engine":7,"backend":"local_server"})"}) {
    EXPECT_EQ(to_json(must(from_json_text<ProviderConfig>(text))).dump(), written);
  }
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"id":"b"})", "missing field `backend`"},
      {R"({"backend":"cli_runner","backend":"cli_runner"})", "duplicate field `backend`"},
      {R"({"backend":"cli_runner","id":"b"})", "missing field `display_name`"},
      {R"({"backend":"byok_cloud","endpoint":"host"})", R"(invalid value: string "host", expected an absolute URL)"},
      {R"({"backend":"x"})",
       "unknown variant `x`, expected one of `local_model`, `local_server`, `cli_runner`, `byok_cloud`, `mcp_client`"},
  };
  for (const auto& [text, message] : refused) EXPECT_EQ(error_text(from_json_text<ProviderConfig>(text)), message);
}

TEST(JsonForms, SettingsHaveDefaultsButReadingFillsNoneIn) {
  EXPECT_EQ(to_json(HotkeyConfig()).dump(),
            R"({"shortcut":"Fn","trigger":"hold_to_talk","mode":"dictate","debounce_ms":80})");
  EXPECT_EQ(to_json(LanguageConfig()).dump(),
            R"({"input_languages":["en"],"allow_code_switching":true,"translate_to":null})");
  EXPECT_EQ(
      to_json(AudioCaptureConfig()).dump(),
      R"({"input_device_name":null,"duck_system_audio":true,"ducking_level":0.15,"whisper_mode":{"enabled":false,)"
      R"("agc_target_gain_db":24.0,"enable_spectral_denoise":true,"vad_threshold":0.22}})");
  EXPECT_EQ(
      to_json(PrivacyPolicyConfig()).dump(),
      R"({"air_gapped_local_only":false,"retention_policy":"twenty_four_hours","store_raw_audio_for_reprocess":false,)"
      R"("custom_blocked_bundles":[],"scrub_emails_in_context":false})");
  EXPECT_EQ(error_text(from_json_text<HotkeyConfig>(R"({"shortcut":"Fn","trigger":"hold_to_talk","mode":"scribe"})")),
            "missing field `debounce_ms`");
}

TEST(JsonForms, DictationsAndTheirTraces) {
  expect_form<DictationRecord>(R"({"id":)" ID R"(,"created_at":)" TIME R"(,"mode":"developer","app_bundle_id":"b",
    "app_category":"code_ide","guard_decision":{"status":"allow","max_chars":500},"raw_transcript":"r","final_text":"f",
    "detected_language":null,"audio_duration_ms":1,"total_latency_ms":2,"word_count":3,"fillers_removed":4,
    "audio_asset_path":null,"stt_provider_id":"s","llm_provider_id":"l"})");
  expect_form<LiveContextInspection>(R"({"timestamp":)" TIME R"(,"security_context":{"bundle_id":"b","app_name":"B",
    "app_category":"banking_finance","ax_role":"r","ax_subrole":null,"is_url_bar":false,"window_title":null,
    "browser_url":null,"developer_mode_active":false,"privacy_shield_active":true},
    "guard_decision":{"status":"hard_blocked","reason":"browser_url_bar"},"sanitized_context_preview":"",
    "redactions_applied":[{"kind":"email_address","start_char":1,"end_char":2,"replacement":"x"}],
    "resolved_dev_symbols":[]})");
  expect_form<AuditEvent>(R"({"id":)" ID R"(,"sequence":0,"timestamp":)" TIME R"(,"action":"air_gap_blocked_outbound",
    "actor":"a","metadata_summary":"m","prev_hash":"GENESIS","event_hash":"00"})");
  expect_form<AnalyticsSnapshot>(R"({"total_dictations":1,"total_words":2,"average_wpm":3.1,"time_saved_seconds":4,
    "current_streak_days":5,"longest_streak_days":6,"fillers_eliminated":7,"words_by_category":[["email",2]],
    "recent_days":[{"date":"2026-03-01","dictation_count":1,"total_words":2,"total_audio_ms":3,"fillers_removed":4,
    "average_wpm":0.2}]})");
}

TEST(JsonForms, TeamBundle) {
  expect_form<TeamBundle>(R"({"schema_version":1,"bundle_name":"b","exported_at":)" TIME R"(,
    "tone_profiles":[{"id":)" ID R"(,"name":"t","app_category":"work_chat","formality":"technical",
      "casing":"sentence_case","allow_emojis":true,"custom_instructions":""}],
    "dictionary_entries":[{"id":)" ID R"(,"term":"T","spoken_aliases":["tea"],"case_sensitive":true,
      "source":"auto_learned_from_edit","frequency":2,"created_at":)" TIME R"(}],
    "snippets":[{"id":)" ID R"(,"trigger_phrase":"p","expansion_template":"e","enabled":false,"usage_count":3,
      "updated_at":)" TIME R"(}],
    "writing_styles":[{"id":)" ID R"(,"name":"w","app_category":"docs_notes","avg_sentence_words":12.3,
      "uses_contractions":true,"greeting_style":"Hi","signoff_style":null,"style_summary_prompt":"s","sample_count":1,
      "updated_at":)" TIME "}]}");
}

TEST(JsonForms, Meetings) {
  expect_form<NotetakerSession>(R"({"id":)" ID R"(,"title":"t","started_at":)" TIME R"(,"ended_at":null,
    "tapped_process_name":null,"segments":[{"id":)" ID R"(,"speaker":{"speaker_id":"s","display_name":"S",
    "is_local_user":false},"source":"process_tap","start_ms":1,"end_ms":2,"text":"x","confidence":null}],
    "summary_markdown":null,"action_items":[]})");
  expect_form<RagAnswer>(R"({"question":"q","answer_markdown":"a","citations":[{"session_id":)" ID R"(,
    "session_title":"t","segment_id":)" ID R"(,"speaker_name":"S","start_ms":1,"excerpt":"e","score":0.7}],
    "model_used":"m"})");
  EXPECT_EQ(must(from_json_text<RagQuery>(R"({"question":"q","top_k":3})")).session_id, std::nullopt);
  EXPECT_EQ(error_text(from_json_text<RagQuery>(R"({"question":"q"})")), "missing field `top_k`");
}

}  // namespace
}  // namespace tq_types
