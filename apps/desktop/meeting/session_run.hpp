#pragma once

#include "meeting/post_processing.hpp"

namespace tq_desktop::meeting {

struct SessionJob {
  std::string title;
  CaptureMode mode{};
  const RecorderSettings& settings;
  const SessionControl& control;
  std::function<void(std::string)> set_warning;
  /// Called when the capture has ended.
  std::function<void()> enter_processing;
};

/// Carries one recording from its first sample to its saved summary, with a second thread for the speech engine. After
/// a cancel, the outcome only tells whether a meeting was saved.
SessionOutcome run_session(AppState& state, MeetingBackends backends, const SessionJob& job);

}  // namespace tq_desktop::meeting
