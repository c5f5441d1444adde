#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tq_types/security.hpp"

namespace tq_types {

enum class DictationMode { Dictate, Whisper, Command, Scribe, Developer };
TQ_ENUM_NAMES(DictationMode, "dictate", "whisper", "command", "scribe", "developer")

enum class HotkeyTrigger { HoldToTalk, ToggleToTalk, DoubleTapLatch };
TQ_ENUM_NAMES(HotkeyTrigger, "hold_to_talk", "toggle_to_talk", "double_tap_latch")

struct HotkeyConfig {
  std::string shortcut = "Fn";
  HotkeyTrigger trigger = HotkeyTrigger::HoldToTalk;
  DictationMode mode = DictationMode::Dictate;
  std::uint32_t debounce_ms = 80;

  bool operator==(const HotkeyConfig&) const = default;
  TQ_JSON_RECORD(HotkeyConfig, shortcut, trigger, mode, debounce_ms)
};

struct LanguageConfig {
  std::vector<std::string> input_languages{"en"};
  bool allow_code_switching = true;
  std::optional<std::string> translate_to;

  bool operator==(const LanguageConfig&) const = default;
  TQ_JSON_RECORD(LanguageConfig, input_languages, allow_code_switching, translate_to)
};

/// Audio processing for quiet speech.
struct WhisperModeConfig {
  bool enabled = false;
  float agc_target_gain_db = 24.0f;
  bool enable_spectral_denoise = true;
  float vad_threshold = 0.22f;

  bool operator==(const WhisperModeConfig&) const = default;
  TQ_JSON_RECORD(WhisperModeConfig, enabled, agc_target_gain_db, enable_spectral_denoise, vad_threshold)
};

struct AudioCaptureConfig {
  /// Nothing means the system's default input.
  std::optional<std::string> input_device_name;
  bool duck_system_audio = true;
  /// The share of the volume that is kept while ducking.
  float ducking_level = 0.15f;
  WhisperModeConfig whisper_mode;

  bool operator==(const AudioCaptureConfig&) const = default;
  TQ_JSON_RECORD(AudioCaptureConfig, input_device_name, duck_system_audio, ducking_level, whisper_mode)
};

/// One finished dictation.
struct DictationRecord {
  tq_base::Uuid id;
  tq_base::Timestamp created_at;
  DictationMode mode{};
  std::string app_bundle_id;
  AppCategory app_category = AppCategory::Unknown;
  ContextGuardDecision guard_decision;
  std::string raw_transcript;
  std::string final_text;
  std::optional<std::string> detected_language;
  std::uint64_t audio_duration_ms = 0;
  std::uint64_t total_latency_ms = 0;
  std::uint32_t word_count = 0;
  std::uint32_t fillers_removed = 0;
  std::optional<std::string> audio_asset_path;
  std::string stt_provider_id;
  std::string llm_provider_id;

  bool operator==(const DictationRecord&) const = default;
  TQ_JSON_RECORD(DictationRecord, id, created_at, mode, app_bundle_id, app_category, guard_decision, raw_transcript,
                 final_text, detected_language, audio_duration_ms, total_latency_ms, word_count, fillers_removed,
                 audio_asset_path, stt_provider_id, llm_provider_id)
};

}  // namespace tq_types
