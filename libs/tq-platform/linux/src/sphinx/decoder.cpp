#include "sphinx/decoder.hpp"

#include <pocketsphinx.h>

#include <algorithm>
#include <cmath>

#include "tq_base/owned.hpp"
#include "tq_base/wipe.hpp"

namespace tq_platform::sphinx {
namespace {

using Samples = std::span<const std::int16_t>;

constexpr int sample_rate = 16000;
constexpr std::size_t longest_utterance = 20 * sample_rate;
constexpr std::size_t pause_length = sample_rate / 5;
/// Frames of 30 ms. A click is shorter than this, a word longer.
constexpr int least_voiced_frames = 5;

constexpr std::pair<const char*, const char*> model_files[] = {
    {"hmm", "en-us"}, {"lm", "en-us.lm.bin"}, {"dict", "cmudict-en-us.dict"}};

tq_base::WipedVector<std::int16_t> to_integers(std::span<const float> samples) {
  tq_base::WipedVector<std::int16_t> integers(samples.size());
  std::ranges::transform(samples, integers.begin(), [](float sample) {
    return static_cast<std::int16_t>(std::isnan(sample) ? 0 : std::clamp(sample, -1.0f, 1.0f) * 32767);
  });
  return integers;
}

/// An utterance cannot be interrupted once it is being decoded, so a long one is cut at its quietest moment.
std::size_t length_of_first_utterance(Samples samples) {
  if (samples.size() <= longest_utterance) return samples.size();
  std::pair<std::int64_t, std::size_t> quietest{std::numeric_limits<std::int64_t>::max(), 0};
  for (std::size_t at = longest_utterance / 2; at + pause_length <= longest_utterance; at += pause_length / 4) {
    std::int64_t loudness = 0;
    for (const auto sample : samples.subspan(at, pause_length)) loudness += std::abs(sample);
    quietest = std::min(quietest, {loudness, at});
  }
  return quietest.second + pause_length / 2;
}

/// The decoder finds words in anything, even in a room's hum.
bool has_voice(Samples samples) {
  const tq_base::Owned<ps_vad_t, ps_vad_free> detector(ps_vad_init(PS_VAD_MEDIUM_LOOSE, sample_rate, 0.03));
  if (!detector) return true;
  const std::size_t frame = ps_vad_frame_size(detector.get());
  int voiced = 0;
  for (; samples.size() >= frame && voiced < least_voiced_frames; samples = samples.subspan(frame)) {
    if (ps_vad_classify(detector.get(), samples.data()) == PS_VAD_SPEECH) ++voiced;
  }
  return voiced == least_voiced_frames;
}

/// Silence and noises are segments too: "<sil>", "[NOISE]".
bool is_word(std::string_view segment) { return !segment.starts_with('<') && !segment.starts_with('['); }

}  // namespace

bool Decoder::is_installed(const std::filesystem::path& model_folder) {
  std::error_code ignored;
  return std::ranges::all_of(model_files, [&](auto file) { return exists(model_folder / file.second, ignored); });
}

std::unique_ptr<Decoder> Decoder::load(const std::filesystem::path& model_folder) {
  [[maybe_unused]] static const int silenced = err_set_loglevel(ERR_FATAL);
  const tq_base::Owned<ps_config_t, ps_config_free> config(ps_config_init(nullptr));
  for (const auto& [key, file] : model_files) ps_config_set_str(config.get(), key, (model_folder / file).c_str());
  ps_decoder_t* decoder = ps_init(config.get());
  return std::unique_ptr<Decoder>(decoder ? new Decoder(decoder) : nullptr);
}

Decoder::~Decoder() { ps_free(decoder_); }

std::optional<Transcription> Decoder::transcribe(std::span<const float> samples, const std::stop_token& stop) {
  const auto integers = to_integers(samples);
  Transcription heard{.is_final = true};
  for (Samples rest = integers; !rest.empty();) {
    const Samples utterance = rest.first(length_of_first_utterance(rest));
    rest = rest.subspan(utterance.size());
    if (stop.stop_requested()) return std::nullopt;
    if (has_voice(utterance) && !append_utterance(utterance, heard)) return std::nullopt;
  }
  return heard;
}

bool Decoder::append_utterance(Samples samples, Transcription& heard) {
  // The noise estimate of the last recording would otherwise colour this one.
  if (ps_reinit_feat(decoder_, nullptr) < 0 || ps_start_utt(decoder_) < 0) return false;
  const bool decoded = ps_process_raw(decoder_, samples.data(), samples.size(), false, /*full_utt=*/true) >= 0;
  if (ps_end_utt(decoder_) < 0 || !decoded) return false;

  const char* words = ps_get_hyp(decoder_, nullptr);
  if (!words || !*words) return true;
  heard.text += (heard.text.empty() ? "" : " ") + std::string(words);
  for (ps_seg_t* segment = ps_seg_iter(decoder_); segment; segment = ps_seg_next(segment)) {
    if (!is_word(ps_seg_word(segment))) continue;
    const double probability = logmath_exp(ps_get_logmath(decoder_), ps_seg_prob(segment, nullptr, nullptr, nullptr));
    heard.segment_confidences.push_back(std::min(1.0f, static_cast<float>(probability)));
  }
  return true;
}

}  // namespace tq_platform::sphinx
