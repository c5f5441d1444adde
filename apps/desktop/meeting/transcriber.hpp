#pragma once

#include "state/app_state.hpp"
#include "tq_base/worker_pool.hpp"

namespace tq_desktop::meeting {

using tq_os_bridge::MeetingChunkTranscript;

/// The speech engine of one meeting.
class MeetingTranscriber {
 public:
  virtual ~MeetingTranscriber() = default;
  virtual bool uses_os_speech_recognizer() const { return false; }
  /// Why this engine stands in for the one that the user chose.
  virtual std::optional<std::string> stand_in_notice() const { return std::nullopt; }
  /// Gives up with an error on `stop`.
  virtual TqResult<MeetingChunkTranscript> transcribe(std::span<const float> samples, std::stop_token stop) = 0;
};

/// The engine that dictation uses, unless Hollin Mode forbids it: then a server or program gives way to the platform's
/// recogniser, and a cloud engine is refused. That recogniser can't be interrupted, so it runs on `background`, where
/// a call that was given up ends on its own.
Result<std::unique_ptr<MeetingTranscriber>, std::string> resolve_meeting_transcriber(AppState& state,
                                                                                     tq_base::WorkerPool& background);

}  // namespace tq_desktop::meeting
