#include "dictation/feedback.hpp"

#include "state/speech_engine.hpp"
#include "tq_native/tq_mac.h"
#include "tq_types/context_rules.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;
using tq_types::DictationMode;
using tq_types::HudState;

constexpr std::size_t kPreviewChars = 240;
constexpr auto kResultShownFor = 1500ms;
constexpr auto kTroubleShownFor = 5s;
constexpr std::string_view kMuted = "Microphone is muted";

struct Hearing {
  bool muted = false;
  bool lost = false;
  bool is_losing_its_start = false;
};

std::string listening_text(const Hearing& hearing) {
  if (hearing.lost) return "Microphone lost: nothing more is being heard";
  if (hearing.muted) return std::string(kMuted);
  return hearing.is_losing_its_start ? "Over 2 minutes: the start of this dictation is being cut" : "Listening…";
}

/// The problems of a finished dictation, for the user, or nothing.
std::optional<std::string> trouble_with(const StopLiveDictationResult& result) {
  std::optional<std::string> trouble;
  for (const auto* part : {&result.cut_short, &result.paste_error, &result.engine_notice}) {
    if (*part) trouble = trouble ? *trouble + " " + **part : **part;
  }
  return trouble;
}

const char* spoken_ending(const StopLiveDictationResult& result) {
  if (result.pasted) return result.cut_short ? "cut_short" : "inserted";
  return result.paste_error ? "clipboard" : "ready";
}

}  // namespace

void DictationFeedback::recording(const LiveDictationStatus& status) {
  announce(DictationStatus::Recording, status.mode, "recording",
           status.mic_muted ? std::optional(std::string(kMuted)) : std::nullopt);
  HudState hud = hud_for(status.mode, listening_text({.muted = status.mic_muted}));
  hud.is_recording = true;
  static_cast<void>(show(hud));
}

void DictationFeedback::meter(const DictationMeterEvent& meter, bool is_losing_its_start) {
  frontend_.emit(event::kDictationMeter, tq_base::to_json(meter));
  auto hud = hud_.lock();
  if (!hud->shown.is_recording) return;
  hud->shown.waveform_levels = meter.waveform_levels;
  hud->shown.streaming_preview = listening_text(
      {.muted = meter.mic_muted, .lost = meter.microphone_lost, .is_losing_its_start = is_losing_its_start});
  static_cast<void>(state_.bridge->push_hud_state(hud->shown));
}

void DictationFeedback::processing(DictationMode mode) {
  announce(DictationStatus::Processing, mode, "processing");
  HudState hud = hud_for(mode, "Transcribing…");
  hud.is_processing = true;
  static_cast<void>(show(hud));
}

void DictationFeedback::finished(const StopLiveDictationResult& result) {
  const tq_types::DictationRecord& record = result.dictation.record;
  const auto trouble = trouble_with(result);
  announce(DictationStatus::Idle, record.mode, spoken_ending(result), trouble);
  // What was said into a protected field is not for others who see the screen.
  const bool is_private = record.guard_decision.is_hard_blocked();
  HudState hud = hud_for(record.mode, trouble.value_or(is_private ? "Dictation complete" : record.final_text));
  hud.privacy_shield_active = is_private;
  static_cast<void>(show(hud, trouble ? kTroubleShownFor : kResultShownFor));
}

void DictationFeedback::failed(DictationMode mode, const CommandError& error) {
  announce(DictationStatus::Error, mode, "error", error.message());
  static_cast<void>(show(hud_for(mode, error.message()), kTroubleShownFor));
}

void DictationFeedback::cancelled(DictationMode mode) {
  announce(DictationStatus::Idle, mode, "cancelled");
  static_cast<void>(show({.mode = mode}));
}

TqResult<void> DictationFeedback::preview(bool visible, DictationMode mode) {
  HudState hud = hud_for(mode, listening_text({}));
  hud.visible = hud.is_recording = visible;
  hud.waveform_levels = {0.2f, 0.4f, 0.7f, 0.5f, 0.9f, 0.6f, 0.8f, 0.4f, 0.6f, 0.3f, 0.5f, 0.2f};
  return show(hud);
}

void DictationFeedback::announce(DictationStatus status, DictationMode mode, const char* spoken_key,
                                 std::optional<std::string> message) {
  frontend_.emit(event::kDictationState, tq_base::to_json(DictationStateEvent{status, mode, std::move(message)}));
  frontend_.show_in_tray(status);
  tq_mac_announce_status(spoken_key);
}

HudState DictationFeedback::hud_for(DictationMode mode, std::string_view text) const {
  return {.visible = true,
          .mode = mode,
          .streaming_preview = tq_types::clamp_context_window(text, kPreviewChars),
          .active_provider_label = resolve_stt_backend(state_).label};
}

TqResult<void> DictationFeedback::show(HudState next, std::optional<std::chrono::milliseconds> hide_after) {
  auto hud = hud_.lock();
  hud->hide_timer = {};
  hud->shown = std::move(next);
  const auto pushed = state_.bridge->push_hud_state(hud->shown);
  if (hide_after) {
    hud->hide_timer = std::jthread([&bridge = *state_.bridge, hide_after](const std::stop_token& stop) {
      if (tq_base::system_clock().sleep_for(*hide_after, stop)) static_cast<void>(bridge.push_hud_state({}));
    });
  }
  return pushed;
}

}  // namespace tq_desktop
