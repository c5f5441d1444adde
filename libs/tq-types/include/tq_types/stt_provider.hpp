#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "tq_types/error.hpp"

namespace tq_types {

inline constexpr std::uint32_t kSpeechSampleRate = 16'000;

struct SttAudioInput {
  /// Mono, at `kSpeechSampleRate`, from -1 to 1. Borrowed for the call, so that the owner alone has to wipe it.
  std::span<const float> samples;
  /// Nothing, or "auto" in any case, asks the engine to detect it.
  std::optional<std::string> language;
  /// Words that the engine should prefer.
  std::optional<std::string> prompt;
  /// Whether the speech goes on from speech just before it, whose text the prompt, if any, ends with.
  bool goes_on = false;
};

struct SttTranscriptionResult {
  std::string text;
  /// The requested language where the engine reports none.
  std::optional<std::string> detected_language;
  std::optional<float> confidence;
  std::uint64_t latency_ms = 0;
};

/// A speech engine. Its call blocks, and is abandoned with an error on `stop`.
class SttProvider {
 public:
  virtual ~SttProvider() = default;

  /// No samples are refused before anything is loaded or sent.
  virtual TqResult<SttTranscriptionResult> transcribe(const SttAudioInput& input, std::stop_token stop) const = 0;
};

}  // namespace tq_types
