#pragma once

#include "tq_types/dictation.hpp"

namespace tq_native {

struct HudRenderState {
  bool visible = false;
  tq_types::DictationMode mode{};
  bool is_recording = false;
  bool is_processing = false;
  std::vector<float> waveform_levels;
  std::string streaming_preview;
  bool is_final_preview = false;
  std::string active_provider_label = "Local";
  bool privacy_shield_active = false;

  /// From a JSON object, in which a null counts as absent.
  static std::optional<HudRenderState> decode(std::string_view text);

  static constexpr std::string_view kJsonName = "HudRenderState";
  void json_fields(auto& fields) {
    fields.add("visible", visible);
    fields.add("mode", mode);
    fields.add("is_recording", is_recording);
    fields.add("is_processing", is_processing);
    fields.add("waveform_levels", waveform_levels, {.defaulted = true});
    fields.add("streaming_preview", streaming_preview, {.defaulted = true});
    fields.add("is_final_preview", is_final_preview, {.defaulted = true});
    fields.add("active_provider_label", active_provider_label, {.defaulted = true});
    fields.add("privacy_shield_active", privacy_shield_active, {.defaulted = true});
  }
};

}  // namespace tq_native
