#pragma once

#include "dictation/live_dictation.hpp"

namespace tq_desktop {

/// `Cancelled` is a release that came too soon after its press to be meant.
enum class HotkeyEdge { Pressed, Released, Cancelled };
TQ_ENUM_NAMES(HotkeyEdge, "pressed", "released", "cancelled")

/// Turns the hotkey's edges into dictations, as its trigger says. It goes by whether a dictation is really running, so
/// one that failed or was stopped in the Hub never leaves a toggle out of step. For one thread, and not the main one.
class HotkeyHandler {
 public:
  explicit HotkeyHandler(LiveDictation& dictation) : dictation_(dictation) {}

  /// `at` is when the key moved, which can be well before this call.
  void handle(HotkeyEdge edge, const tq_types::HotkeyConfig& config, tq_base::Instant at);

  /// Starts a dictation, or stops the one that runs.
  void toggle(tq_types::DictationMode mode);

 private:
  void hold(HotkeyEdge edge, tq_types::DictationMode mode, tq_base::Instant at);
  void latch(HotkeyEdge edge, tq_types::DictationMode mode, tq_base::Instant at);

  LiveDictation& dictation_;
  /// The last press that counted.
  std::optional<tq_base::Instant> pressed_at_;
  /// The end of a tap that may be the first of two.
  std::optional<tq_base::Instant> tapped_at_;
};

}  // namespace tq_desktop
