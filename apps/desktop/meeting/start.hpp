#pragma once

#include "meeting/transcriber.hpp"
#include "tq_notetaker/session.hpp"

namespace tq_desktop::meeting {

using tq_notetaker::CaptureMode;

inline constexpr std::string_view kCancelled = "The meeting recording was cancelled.";
inline constexpr std::string_view kStoppedUnexpectedly = "The meeting recorder stopped unexpectedly.";

constexpr bool needs_microphone(CaptureMode mode) { return mode != CaptureMode::SystemAudioOnly; }
constexpr bool needs_system_audio(CaptureMode mode) { return mode != CaptureMode::MicOnly; }

struct MeetingBackends {
  std::unique_ptr<tq_os_bridge::MeetingCaptureSession> capture;
  std::unique_ptr<MeetingTranscriber> transcriber;
};

/// Chooses the engine, asks for the permissions and, unless `was_cancelled` by then, starts the capture.
Result<MeetingBackends, std::string> prepare_native_backends(AppState& state, CaptureMode mode,
                                                             tq_base::WorkerPool& background,
                                                             const std::function<bool()>& was_cancelled);

/// The error without its kind, where it is already a sentence for the user.
std::string user_message(const TqError& error);

}  // namespace tq_desktop::meeting
