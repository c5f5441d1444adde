#pragma once

#include "meeting/control.hpp"
#include "meeting/settings.hpp"
#include "meeting/start.hpp"
#include "meeting/transcription_worker.hpp"

namespace tq_desktop::meeting {

struct CaptureEnd {
  enum class Reason { Stopped, Cancelled, TranscriptionEnded, Failed, LimitReached };
  using enum Reason;

  Reason reason = Stopped;
  /// For `Failed`.
  std::string failure;
};

struct PumpReport {
  tq_os_bridge::MeetingTrack track{};
  TrackCounters counters;
};

struct CaptureReport {
  CaptureEnd end;
  /// The microphone's first.
  std::vector<PumpReport> pumps;
  /// Audio that was overwritten before it could be read.
  std::uint64_t lost_samples = 0;
  /// Chunks that found no place in the queue before transcription was called off.
  std::uint64_t abandoned_chunks = 0;
};

struct CaptureJob {
  CaptureMode mode{};
  const RecorderSettings& settings;
  const SessionControl& control;
  const tq_base::Clock& clock;
  ChunkQueue& queue;
  std::function<void(std::string)> set_warning;
};

/// Moves the audio into the queue, as speech chunks, until the recording ends for whatever reason; then stops the
/// capture and sends what it still holds. While the queue is full the audio waits in the capture's own buffer.
CaptureReport pump_capture(std::unique_ptr<tq_os_bridge::MeetingCaptureSession> capture, const CaptureJob& job);

constexpr std::uint64_t seconds_rounded_up(std::uint64_t samples) {
  return (samples + kSamplesPerSecond - 1) / kSamplesPerSecond;
}

}  // namespace tq_desktop::meeting
