#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>

#include "tq_platform/recognizer.hpp"

struct ps_decoder_s;

namespace tq_platform::sphinx {

/// A loaded model, for one thread at a time.
class Decoder {
 public:
  static bool is_installed(const std::filesystem::path& model_folder);
  /// Null when the model cannot be read.
  static std::unique_ptr<Decoder> load(const std::filesystem::path& model_folder);
  Decoder(const Decoder&) = delete;
  ~Decoder();

  /// 16 kHz mono. The text is empty when nobody spoke. Nothing when it failed or was stopped.
  std::optional<Transcription> transcribe(std::span<const float> samples, const std::stop_token& stop);

 private:
  explicit Decoder(ps_decoder_s* decoder) : decoder_(decoder) {}
  bool append_utterance(std::span<const std::int16_t> samples, Transcription& heard);

  ps_decoder_s* const decoder_;
};

}  // namespace tq_platform::sphinx
