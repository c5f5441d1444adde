#include "testing/every_command.hpp"

#include <format>

#include "tq_base/json_codec.hpp"
#include "tq_types/security.hpp"
#include "tq_types/team_bundle.hpp"

namespace tq_desktop {
namespace {

using tq_base::Json;

const tq_types::DictionaryEntry kTerm{.term = "Zqmarkterm", .spoken_aliases = {"zqmark alias"}};
const tq_types::Snippet kSnippet{.trigger_phrase = "zqmark cue", .expansion_template = "zqmark on {{date}}"};
const tq_types::ToneProfile kTone{.name = "Brief", .custom_instructions = "Sign as zqmark."};

std::string argument(std::string key, const auto& value) {
  return Json::object({{std::move(key), tq_base::to_json(value)}}).dump();
}

}  // namespace

std::string sample_team_bundle() {
  const tq_types::WritingStyleProfile style{.name = "Ours", .style_summary_prompt = "Write like zqmark."};
  return tq_base::to_json(tq_types::TeamBundle{.bundle_name = "Team",
                                               .tone_profiles = {kTone},
                                               .dictionary_entries = {kTerm},
                                               .snippets = {kSnippet},
                                               .writing_styles = {style}})
      .dump();
}

std::vector<SampleCall> every_command(bool hollin_mode) {
  const std::string some_id = argument("id", tq_base::Uuid());
  return {
      {"update_privacy_policy",
       argument("policy", tq_types::PrivacyPolicyConfig{.air_gapped_local_only = hollin_mode,
                                                        .store_raw_audio_for_reprocess = true})},
      {"get_health"},
      {"get_privacy_policy"},
      {"get_dashboard_snapshot"},
      {"get_analytics_snapshot"},
      {"get_voiceover_enabled"},
      {"request_mac_permissions"},
      {"get_mic_status"},
      {"unmute_mic"},
      {"preview_native_hud", R"({"visible": true, "mode": "scribe"})"},
      {"update_hotkey_config",
       R"({"config": {"shortcut": "Option+F9", "trigger": "toggle_to_talk", "mode": "dictate", "debounce_ms": 5}})"},
      {"get_hotkey_runtime_status"},
      {"update_audio_capture_config",
       R"({"config": {"duck_system_audio": true, "ducking_level": 0.2, "whisper_mode": [false, 12, false, 0.5]}})"},
      {"set_launch_at_login", R"({"enabled": true})"},
      {"get_launch_at_login"},
      {"set_start_in_tray", R"({"enabled": true})"},
      {"get_start_in_tray"},

      {"upsert_dictionary_entry", argument("entry", kTerm)},
      {"list_dictionary", R"({"query": "zqmark"})"},
      {"delete_dictionary_entry", some_id},
      {"upsert_snippet", argument("snippet", kSnippet)},
      {"list_snippets"},
      {"delete_snippet", some_id},
      {"upsert_tone_profile", argument("profile", kTone)},
      {"list_tone_profiles"},
      {"import_writing_style",
       R"({"input": {"name": "Me", "app_category": "email", "samples": ["Hi zqmark,\nIt's done!\nBest, zqmark"]}})"},
      {"list_writing_styles"},
      {"import_team_bundle", std::format(R"({{"bundle": {}}})", sample_team_bundle())},
      {"export_team_bundle", R"({"bundle_name": "Team"})"},
      {"index_workspace_repo", R"({"workspace_root": "/no/such/folder"})"},

      {"start_live_dictation", R"({"mode": "dictate"})"},
      {"stop_live_dictation", R"({"auto_paste": true})"},
      {"cancel_live_dictation"},
      {"run_dictation_pipeline",
       R"({"input": {"mode": "command", "raw_transcript": "um make zqmark, no wait, it formal",
         "app_bundle_id": "org.mozilla.firefox", "window_title": "zqmark", "browser_url": "https://example.com/zqmark",
         "surrounding_context": "zqmark sk-ant-zqmark0123456789abcdefgh", "selected_text": "zqmark selected"}})"},
      {"run_dictation_pipeline", R"({"input": {"mode": "dictate", "raw_transcript": "my zqmark password",
         "ax_role": "AXSecureTextField", "surrounding_context": "zqmark"}})"},
      {"get_last_context_inspection"},
      {"list_history", R"({"query": "zqmark", "limit": 5})"},
      {"reprocess_dictation", R"({"input": {"record_id": "00000000-0000-0000-0000-000000000000",
         "stt_model_id": "whisper-base", "language": "de"}})"},
      {"delete_history_item", some_id},
      {"purge_expired_history"},

      {"create_notetaker_session", R"({"input": {"title": "zqmark plans", "capture_mode": "mic_only",
         "seed_transcript": "Ann: we ship zqmark on Friday\nBob: I will test it"}})"},
      {"start_notetaker_recording", R"({"input": {"title": "zqmark", "capture_mode": "mic_and_system_dual_track"}})"},
      {"get_notetaker_recording_status"},
      {"stop_notetaker_recording"},
      {"cancel_notetaker_recording"},
      {"list_notetaker_sessions"},
      {"ask_notetaker_ai", R"({"query": {"question": "when do we ship zqmark", "top_k": 3}})"},

      {"list_models"},
      {"download_model", R"({"model_id": "whisper-tiny.en"})"},
      {"set_active_model", R"({"role": "stt", "model_id": "whisper-tiny.en"})"},
      {"delete_model", R"({"model_id": "whisper-base"})"},
      {"detect_clis"},
      {"probe_local_servers"},
      {"save_byok_key", R"({"input": {"kind": "groq", "account": "spare", "api_key": "zqmark-key"}})"},
      {"test_cloud_provider", R"({"provider_id": "byok_spare"})"},
      {"delete_byok_key", R"({"kind": "groq", "account": "spare"})"},
      {"set_active_provider", R"({"input": {"slot": "fast_llm", "provider_kind": "ollama", "target_id": "small"}})"},
      {"list_providers"},

      {"add_mcp_server", R"({"input": {"id": "spare", "display_name": "Spare", "transport": {"kind": "http",
         "endpoint": "https://mcp.example.com/?token=zqmark", "headers": {"Authorization": "Bearer zqmark"}}}})"},
      {"reconnect_mcp_server", R"({"server_id": "spare"})"},
      {"invoke_mcp_tool", R"({"server_id": "spare", "tool_name": "echo", "arguments": {"message": "zqmark"}})"},
      {"list_pending_mcp_approvals"},
      {"resolve_mcp_approval", R"({"request_id": "00000000-0000-0000-0000-000000000000", "approved": true})"},
      {"list_mcp_servers"},
      {"remove_mcp_server", R"({"server_id": "spare"})"},
      {"get_local_mcp_config"},

      {"list_audit_events", R"({"limit": 10})"},
      {"verify_audit_integrity"},
  };
}

}  // namespace tq_desktop
