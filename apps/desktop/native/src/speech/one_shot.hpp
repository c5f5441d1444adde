#pragma once

#include "background_tasks.hpp"
#include "speech/engine.hpp"

namespace tq_native {

struct NativeSttFailure {
  bool no_speech = false;
  /// A complete text for the caller.
  std::string message;
};

using NativeSttOutcome = tq_base::Result<SpeechTranscriptSegment, NativeSttFailure>;

struct NativeSttRequest {
  std::span<const float> samples;
  std::string locale;
  SpeechOptions options;
  /// Covers the whole run, the permission prompt included.
  std::chrono::milliseconds limit{};
};

NativeSttFailure as_native_failure(const std::string& recognizer_name, const SpeechEngineError& error);
NativeSttFailure timed_out(const std::string& recognizer_name, std::chrono::milliseconds limit);

/// Transcribes one utterance on an engine of its own. A late run winds down in the background, on a copy of the
/// samples.
NativeSttOutcome run_native_stt(const tq_platform::Backend& backend, BackgroundTasks& background,
                                const NativeSttRequest& request);

}  // namespace tq_native
