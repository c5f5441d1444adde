#pragma once

#include "tq_types/os_bridge.hpp"

namespace tq_os_bridge {

/// A HUD state as it is handed to the native module.
struct NativeHudRenderState {
  bool visible = false;
  tq_types::DictationMode mode{};
  bool is_recording = false;
  bool is_processing = false;
  std::vector<float> waveform_levels;
  std::string streaming_preview;
  bool is_final_preview = false;
  std::string active_provider_label;
  bool privacy_shield_active = false;

  static NativeHudRenderState from(const tq_types::HudState& state);

  bool operator==(const NativeHudRenderState&) const = default;
  TQ_JSON_RECORD(NativeHudRenderState, visible, mode, is_recording, is_processing, waveform_levels, streaming_preview,
                 is_final_preview, active_provider_label, privacy_shield_active)
};

}  // namespace tq_os_bridge
