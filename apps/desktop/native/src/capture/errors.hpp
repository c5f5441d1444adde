#pragma once

#include <cstdint>
#include <string>

#include "tq_base/enum_names.hpp"
#include "tq_platform/phrases.hpp"

namespace tq_native {

enum class TapFailure {
  AudioEngineStartFailed,
  ProcessTapCreationFailed,
  AggregateDeviceCreationFailed,
  UnsupportedTapFormat,
  MicrophonePermissionDenied,
  NoInputDevice,
  NothingToCapture,
};
TQ_ENUM_NAMES(TapFailure, "audioEngineStartFailed", "processTapCreationFailed", "aggregateDeviceCreationFailed",
              "unsupportedTapFormat", "microphonePermissionDenied", "noInputDevice", "nothingToCapture")

struct SystemAudioTapError {
  TapFailure kind{};
  /// Each only for the kinds that have one.
  std::string text;
  std::int32_t status = 0;

  /// `noInputDevice`, or `audioEngineStartFailed("busy")`.
  std::string to_string() const;
};

/// Why a capture didn't start: the C interface's code, and a sentence for the user.
struct MeetingCaptureError {
  std::int32_t code = 0;
  std::string message;

  static MeetingCaptureError already_running() { return {-2, "A meeting capture is already running."}; }
  static MeetingCaptureError from(const SystemAudioTapError& error, const tq_platform::Phrases& phrases);
};

}  // namespace tq_native
