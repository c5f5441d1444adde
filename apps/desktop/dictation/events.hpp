#pragma once

#include "dictation/dictation_run.hpp"
#include "state/shell_services.hpp"

// What a live dictation tells the Hub.
namespace tq_desktop {

struct LiveDictationStatus {
  bool active = false;
  tq_types::DictationMode mode{};
  bool whisper_mode = false;
  std::string device_name;
  bool mic_muted = false;

  TQ_JSON_RECORD(LiveDictationStatus, active, mode, whisper_mode, device_name, mic_muted)
};

struct DictationStateEvent {
  DictationStatus status{};
  tq_types::DictationMode mode{};
  /// For an error, a muted microphone, and a finished dictation that had trouble.
  std::optional<std::string> message;

  TQ_JSON_RECORD(DictationStateEvent, status, mode, message)
};

struct DictationMeterEvent {
  std::vector<float> waveform_levels;
  float rms = 0;
  std::uint64_t elapsed_ms = 0;
  bool silent_zero_trapped = false;
  bool mic_muted = false;
  /// The device failed or went away: nothing more is being heard.
  bool microphone_lost = false;

  TQ_JSON_RECORD(DictationMeterEvent, waveform_levels, rms, elapsed_ms, silent_zero_trapped, mic_muted, microphone_lost)
};

struct StopLiveDictationResult {
  RunDictationResult dictation;
  bool pasted = false;
  /// Why the text could not be inserted, and where it is instead.
  std::optional<std::string> paste_error;
  /// Why the take ended early. The text holds what was heard before.
  std::optional<std::string> cut_short;
  std::uint64_t audio_duration_ms = 0;
  std::string device_name;
  /// Why another engine than the chosen one heard it.
  std::optional<std::string> engine_notice;
  /// When the microphone's first block of the take arrived, in microseconds of the machine's monotonic clock, which
  /// other processes read too: what pressed the hotkey can tell how long the microphone took to be heard.
  std::optional<std::int64_t> first_block_monotonic_us;

  TQ_JSON_RECORD(StopLiveDictationResult, dictation, pasted, paste_error, cut_short, audio_duration_ms, device_name,
                 engine_notice, first_block_monotonic_us)
};

struct MicStatusSnapshot {
  bool muted = false;
  std::string permission_status;
  std::string device_name;

  TQ_JSON_RECORD(MicStatusSnapshot, muted, permission_status, device_name)
};

}  // namespace tq_desktop
