#include "hud_states.hpp"

#include "tq_os_bridge/hud_render_state.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_os_bridge {

constexpr std::size_t kMaxPreviewChars = 240;

NativeHudRenderState NativeHudRenderState::from(const tq_types::HudState& state) {
  return {.visible = state.visible,
          .mode = state.mode,
          .is_recording = state.is_recording,
          .is_processing = state.is_processing,
          .waveform_levels = state.waveform_levels,
          .streaming_preview = state.streaming_preview,
          .is_final_preview = !state.is_recording && !state.is_processing,
          .active_provider_label = state.active_provider_label,
          .privacy_shield_active = state.privacy_shield_active};
}

tq_types::HudState processing_hud_state(const tq_types::LiveContextInspection* inspection, std::string_view preview,
                                        std::vector<float> waveform_levels) {
  return {.visible = true,
          .mode = tq_types::DictationMode::Dictate,
          .is_processing = true,
          .waveform_levels = std::move(waveform_levels),
          .streaming_preview = tq_types::clamp_context_window(preview, kMaxPreviewChars),
          .active_provider_label = "Local",
          .privacy_shield_active = inspection && (inspection->security_context.privacy_shield_active ||
                                                  inspection->guard_decision.is_hard_blocked())};
}

}  // namespace tq_os_bridge
