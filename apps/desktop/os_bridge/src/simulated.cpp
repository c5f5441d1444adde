#include "tq_os_bridge/simulated.hpp"

#include <format>

#include "hud_states.hpp"
#include "tq_base/unicode.hpp"
#include "tq_types/context_rules.hpp"
#include "tq_types/password_managers.hpp"

namespace tq_os_bridge {

using namespace tq_types;

TqResult<SecurityContext> SimulatedOsBridge::inspect_security_context() { return state_->lock()->focused_context; }

TqResult<std::optional<std::string>> SimulatedOsBridge::read_focused_context(std::size_t max_chars) {
  return state_->lock()->focused_text.transform(
      [&](const std::string& text) { return clamp_context_window(text, max_chars); });
}

TqResult<std::optional<std::string>> SimulatedOsBridge::read_selected_text() { return state_->lock()->selected_text; }

TqResult<std::optional<std::string>> SimulatedOsBridge::read_text_before_caret(std::size_t max_chars) {
  return state_->lock()->text_before_caret.transform(
      [&](const std::string& text) { return std::string(tq_base::last_chars(text, max_chars)); });
}

TqResult<tq_types::Insertion> SimulatedOsBridge::paste_text(std::string_view text) {
  const auto state = state_->lock();
  const SecurityContext& focused = state->focused_context;
  if (focused.ax_role == kSecureTextFieldRole || focused.ax_subrole == kSecureTextFieldRole ||
      is_password_manager_id(focused.bundle_id)) {
    return fail(TqError::ContextBlocked, "text injection blocked by simulated security guard");
  }
  state->clipboard_history.emplace_back(text);
  return {};
}

TqResult<void> SimulatedOsBridge::update_hud(const LiveContextInspection* inspection, std::string_view preview) {
  HudState hud = processing_hud_state(inspection, preview, {0.25f, 0.48f, 0.72f, 0.44f, 0.22f});
  const auto state = state_->lock();
  if (!inspection) hud.privacy_shield_active = state->focused_context.privacy_shield_active;
  state->hud_history.push_back(NativeHudRenderState::from(hud));
  return {};
}

TqResult<void> SimulatedOsBridge::set_audio_ducking(bool ducked) {
  state_->lock()->ducking_active = ducked;
  return {};
}

TqResult<OsPermissionsSnapshot> SimulatedOsBridge::check_permissions(bool) { return state_->lock()->permissions; }

TqResult<OsPermissionsSnapshot> SimulatedOsBridge::request_stt_permissions() { return state_->lock()->permissions; }

bool SimulatedOsBridge::copy_to_clipboard(std::string_view text) {
  state_->lock()->clipboard_history.emplace_back(text);
  return true;
}

TqResult<void> SimulatedOsBridge::push_hud_state(const HudState& state) {
  auto record = NativeHudRenderState::from(state);
  state_->lock()->hud_history.push_back(std::move(record));
  return {};
}

TqResult<std::string> SimulatedOsBridge::transcribe_pcm16k(std::span<const float> samples, std::string_view, bool) {
  if (samples.empty()) return fail(TqError::Transcription, "no audio samples captured");
  return std::format("Simulated local dictation ({:.1f}s captured)", static_cast<float>(samples.size()) / 16000.0f);
}

}  // namespace tq_os_bridge
