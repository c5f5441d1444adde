#include "capture/errors.hpp"

#include <format>
#include <utility>

#include "quoted.hpp"

namespace tq_native {

std::string SystemAudioTapError::to_string() const {
  const std::string_view name = tq_base::enum_name(kind);
  return text.empty() ? std::string(name) : with_quoted_text(name, text);
}

MeetingCaptureError MeetingCaptureError::from(const SystemAudioTapError& error, const tq_platform::Phrases& phrases) {
  const auto system_audio_failed = [&](std::string_view reason) {
    return MeetingCaptureError{-5, std::format("System audio capture could not be started: {}. {}", reason,
                                               phrases.system_audio_failed_advice)};
  };
  switch (error.kind) {
    using enum TapFailure;
    case MicrophonePermissionDenied: return {-3, "Microphone access is denied. " + phrases.microphone_denied_advice};
    case NoInputDevice: return {-4, "No microphone input device is available."};
    case AudioEngineStartFailed: return {-4, "The microphone could not be started: " + error.text};
    case ProcessTapCreationFailed:
      return system_audio_failed(std::format("process tap creation failed (OSStatus {})", error.status));
    case AggregateDeviceCreationFailed:
      return system_audio_failed(std::format("tap device setup failed (OSStatus {})", error.status));
    case UnsupportedTapFormat: return system_audio_failed(std::format("unsupported tap audio format ({})", error.text));
    case NothingToCapture: return system_audio_failed("no capture source was requested");
  }
  std::unreachable();
}

}  // namespace tq_native
