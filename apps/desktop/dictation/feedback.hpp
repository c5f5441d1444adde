#pragma once

#include <thread>

#include "dictation/events.hpp"
#include "state/command_error.hpp"

namespace tq_desktop {

/// Keeps the user informed of a live dictation: the Hub, the tray, the HUD and the screen reader, all in step. Safe
/// from any thread.
class DictationFeedback {
 public:
  DictationFeedback(AppState& state, Frontend& frontend) : state_(state), frontend_(frontend) {}

  void recording(const LiveDictationStatus& status);
  void meter(const DictationMeterEvent& meter, bool is_losing_its_start);
  void processing(tq_types::DictationMode mode);
  void finished(const StopLiveDictationResult& result);
  void failed(tq_types::DictationMode mode, const CommandError& error);
  void cancelled(tq_types::DictationMode mode);

  /// Shows the HUD as a dictation would, or hides it.
  TqResult<void> preview(bool visible, tq_types::DictationMode mode);

 private:
  struct Hud {
    tq_types::HudState shown;
    /// Replacing it calls a pending hide off.
    std::jthread hide_timer;
  };

  void announce(DictationStatus status, tq_types::DictationMode mode, const char* spoken_key,
                std::optional<std::string> message = {});
  tq_types::HudState hud_for(tq_types::DictationMode mode, std::string_view text) const;
  TqResult<void> show(tq_types::HudState hud, std::optional<std::chrono::milliseconds> hide_after = {});

  AppState& state_;
  Frontend& frontend_;
  tq_base::Guarded<Hud> hud_;
};

}  // namespace tq_desktop
