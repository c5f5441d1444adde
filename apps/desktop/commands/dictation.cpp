#include "commands/dictation.hpp"

#include "tq_os_bridge/app_category.hpp"

namespace tq_desktop {
namespace {

using tq_types::AppCategory;
using tq_types::DictationMode;
using OptionalText = std::optional<std::string>;

/// What a record names as its engine when there was no audio.
constexpr std::string_view kTypedTranscript = "text_input";

struct RunDictationInput {
  DictationMode mode{};
  std::string raw_transcript;
  OptionalText app_bundle_id, app_name;
  std::optional<AppCategory> app_category;
  OptionalText ax_role;
  std::optional<bool> is_url_bar;
  OptionalText window_title, browser_url, surrounding_context, selected_text, workspace_root;
  std::optional<tq_types::LanguageConfig> language;
  /// It shapes only audio, of which there is none here.
  std::optional<bool> whisper_mode;

  TQ_JSON_RECORD(RunDictationInput, mode, raw_transcript, app_bundle_id, app_name, app_category, ax_role, is_url_bar,
                 window_title, browser_url, surrounding_context, selected_text, workspace_root, language, whisper_mode)
};

tq_types::SecurityContext application_of(const RunDictationInput& input) {
  auto application = own_window_context();
  if (input.app_bundle_id) {
    application.bundle_id = *input.app_bundle_id;
    application.app_category = tq_os_bridge::infer_app_category(application.bundle_id);
  }
  if (input.app_name) application.app_name = *input.app_name;
  if (input.app_category) application.app_category = *input.app_category;
  if (input.ax_role) application.ax_role = input.ax_role;
  if (input.window_title) application.window_title = input.window_title;
  application.is_url_bar = input.is_url_bar.value_or(false);
  application.browser_url = input.browser_url;
  application.developer_mode_active =
      application.app_category == AppCategory::CodeIde || application.app_category == AppCategory::Terminal;
  return application;
}

TqResult<RunDictationResult> run_dictation_pipeline_impl(AppState& state, const RunDictationInput& input) {
  TQ_TRY(auto dictation,
         process_dictation(state, {.mode = input.mode,
                                   .raw_transcript = input.raw_transcript,
                                   .target = {application_of(input), input.surrounding_context, input.selected_text},
                                   .language = input.language.value_or(state.language_config.copy()),
                                   .workspace_root = input.workspace_root,
                                   .stt_provider_id = std::string(kTypedTranscript),
                                   .started = state.clock.instant()}));
  TQ_CHECK(keep_dictation(state, dictation));
  return dictation;
}

tq_types::LiveContextInspection get_last_context_inspection_impl(AppState& state) {
  return state.last_inspection.copy();
}

DictationMode or_hotkey_mode(const AppState& state, std::optional<DictationMode> mode) {
  return mode.value_or(state.hotkey_config.copy().mode);
}

CommandResult<LiveDictationStatus> start_live_dictation_impl(AppState& state, LiveDictation& dictation,
                                                             std::optional<DictationMode> mode) {
  return dictation.start(or_hotkey_mode(state, mode));
}

TqResult<void> preview_native_hud_impl(AppState& state, LiveDictation& dictation, bool visible,
                                       std::optional<DictationMode> mode) {
  return dictation.preview_hud(visible, or_hotkey_mode(state, mode));
}

CommandResult<StopLiveDictationResult> stop_live_dictation_impl(LiveDictation& dictation,
                                                                std::optional<bool> auto_paste,
                                                                OptionalText workspace_root) {
  return dictation.stop({auto_paste.value_or(true), std::move(workspace_root)}).get();
}

void cancel_live_dictation_impl(LiveDictation& dictation) { dictation.cancel(); }

MicStatusSnapshot get_mic_status_impl(AppState& state) {
  return {.muted = state.bridge->is_mic_muted(),
          .permission_status = state.bridge->permissions_or_unknown(/*prompt=*/false).microphone_status,
          .device_name = state.audio_capture_config.copy().input_device_name.value_or("System Default Microphone")};
}

MicStatusSnapshot unmute_mic_impl(AppState& state, Frontend& frontend) {
  // The status tells whether it worked.
  state.bridge->unmute_mic();
  const MicStatusSnapshot status = get_mic_status_impl(state);
  frontend.emit(event::kMicStatus, tq_base::to_json(status));
  return status;
}

TqResult<tq_os_bridge::OsPermissionsSnapshot> request_mac_permissions_impl(AppState& state) {
  TQ_CHECK(state.bridge->check_permissions(/*prompt=*/true));
  return state.bridge->request_stt_permissions();
}

}  // namespace

void add_dictation_commands(Dispatcher& dispatcher, AppState& state, LiveDictation& dictation, Frontend& frontend) {
  dispatcher.with(state)
      .add("run_dictation_pipeline", run_dictation_pipeline_impl, "input")
      .add("get_last_context_inspection", get_last_context_inspection_impl)
      .add("get_mic_status", get_mic_status_impl)
      .add("request_mac_permissions", request_mac_permissions_impl);
  dispatcher.with(state, frontend).add("unmute_mic", unmute_mic_impl);
  dispatcher.with(state, dictation)
      .add("start_live_dictation", start_live_dictation_impl, "mode")
      .add("preview_native_hud", preview_native_hud_impl, "visible", "mode");
  dispatcher.with(dictation)
      .add("stop_live_dictation", stop_live_dictation_impl, "auto_paste", "workspace_root")
      .add("cancel_live_dictation", cancel_live_dictation_impl);
}

}  // namespace tq_desktop
