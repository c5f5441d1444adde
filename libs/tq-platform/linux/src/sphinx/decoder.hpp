#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>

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

  /// 16 kHz mono, decoded as a whole. The text is empty when nobody spoke. Nothing when it failed or was stopped.
  std::optional<Transcription> transcribe(std::span<const float> samples, const std::stop_token& stop);

  /// Decodes speech while it is heard: `start`, `hear` as often as audio comes, then `finish`. `channel` is the
  /// microphone's cepstral mean from an earlier take, without which the first words are often misheard.
  bool start(const std::string& channel);
  /// False when it failed or was stopped.
  bool hear(std::span<const float> samples, const std::stop_token& stop);
  std::optional<Transcription> finish();
  /// Goes on with another cepstral mean from the next sample heard: what was heard stays as it was.
  bool change_channel(const std::string& channel);

  /// The cepstral mean of the audio decoded so far, for `start`.
  std::string channel() const;
  /// The cepstral mean that `transcribe` would give these samples, in a few milliseconds, since nothing is decoded.
  /// Not while a live decoding goes on. Empty when it failed.
  std::string channel_of(std::span<const float> samples);

 private:
  struct Live;

  explicit Decoder(ps_decoder_s* decoder);
  bool append_utterance(std::span<const std::int16_t> samples, Transcription& heard);
  bool end_live_utterance();
  void append_hypothesis(Transcription& heard);

  ps_decoder_s* const decoder_;
  std::unique_ptr<Live> live_;
};

}  // namespace tq_platform::sphinx
