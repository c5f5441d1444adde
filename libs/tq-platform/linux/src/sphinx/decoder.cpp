#include "sphinx/decoder.hpp"

#include <pocketsphinx.h>

#include <algorithm>
#include <array>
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
/// A live utterance this long ends at the next pause of 210 ms.
constexpr std::size_t long_utterance = longest_utterance / 2;
constexpr int pause_frames = 7;

constexpr std::pair<const char*, const char*> model_files[] = {
    {"hmm", "en-us"}, {"lm", "en-us.lm.bin"}, {"dict", "cmudict-en-us.dict"}};

using VoiceDetector = tq_base::Owned<ps_vad_t, ps_vad_free>;

VoiceDetector voice_detector() { return VoiceDetector(ps_vad_init(PS_VAD_MEDIUM_LOOSE, sample_rate, 0.03)); }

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
  const VoiceDetector detector = voice_detector();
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

/// What a live decoding has heard, and how the utterance that it is in sounds so far.
struct Decoder::Live {
  VoiceDetector detector = voice_detector();
  Transcription heard{.is_final = true};
  /// Short of a detector's frame.
  tq_base::WipedVector<std::int16_t> pending;
  bool in_utterance = false;
  std::size_t utterance_samples = 0;
  int voiced_frames = 0;
  int quiet_frames = 0;
};

bool Decoder::is_installed(const std::filesystem::path& model_folder) {
  std::error_code ignored;
  return std::ranges::all_of(model_files, [&](auto file) { return exists(model_folder / file.second, ignored); });
}

std::unique_ptr<Decoder> Decoder::load(const std::filesystem::path& model_folder) {
  [[maybe_unused]] static const int silenced = err_set_loglevel(ERR_FATAL);
  const tq_base::Owned<ps_config_t, ps_config_free> config(ps_config_init(nullptr));
  for (const auto& [key, file] : model_files) ps_config_set_str(config.get(), key, (model_folder / file).c_str());
  // The second passes cost a live decoding most of its wait at the end, and on real takes they made more errors.
  ps_config_set_bool(config.get(), "fwdflat", false);
  ps_config_set_bool(config.get(), "bestpath", false);
  // The 3000 best HMMs of each frame halve the work of the default 30000, and heard the real recordings word for word
  // as those did; 2500 lost words.
  ps_config_set_int(config.get(), "maxhmmpf", 3000);
  ps_decoder_t* decoder = ps_init(config.get());
  return std::unique_ptr<Decoder>(decoder ? new Decoder(decoder) : nullptr);
}

Decoder::Decoder(ps_decoder_t* decoder) : decoder_(decoder) {}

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
  append_hypothesis(heard);
  return true;
}

bool Decoder::start(const std::string& channel) {
  // A stopped decoding may have left its utterance open.
  if (live_ && live_->in_utterance) ps_end_utt(decoder_);
  live_ = std::make_unique<Live>();
  if (!live_->detector) return false;
  return channel.empty() || ps_set_cmn(decoder_, channel.c_str()) == 0 ? true : ps_reinit_feat(decoder_, nullptr) == 0;
}

bool Decoder::hear(std::span<const float> samples, const std::stop_token& stop) {
  if (!live_) return false;
  Live& live = *live_;
  live.pending.append_range(to_integers(samples));
  const std::size_t frame = ps_vad_frame_size(live.detector.get());
  std::size_t used = 0;
  for (; live.pending.size() - used >= frame; used += frame) {
    if (stop.stop_requested()) return false;
    const std::int16_t* const start = live.pending.data() + used;
    const bool voiced = ps_vad_classify(live.detector.get(), start) == PS_VAD_SPEECH;
    live.voiced_frames += voiced;
    live.quiet_frames = voiced ? 0 : live.quiet_frames + 1;
    if (!live.in_utterance && ps_start_utt(decoder_) < 0) return false;
    live.in_utterance = true;
    if (ps_process_raw(decoder_, start, frame, false, false) < 0) return false;
    live.utterance_samples += frame;
    const bool at_pause = live.utterance_samples >= long_utterance && live.quiet_frames >= pause_frames;
    if ((at_pause || live.utterance_samples >= longest_utterance) && !end_live_utterance()) return false;
  }
  live.pending.erase(live.pending.begin(), live.pending.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

std::optional<Transcription> Decoder::finish() {
  if (!live_) return std::nullopt;
  Live& live = *live_;
  bool decoded = true;
  if (!live.pending.empty()) {
    live.in_utterance = live.in_utterance || ps_start_utt(decoder_) >= 0;
    decoded =
        live.in_utterance && ps_process_raw(decoder_, live.pending.data(), live.pending.size(), false, false) >= 0;
  }
  decoded = end_live_utterance() && decoded;
  auto heard = std::move(live.heard);
  live_.reset();
  if (!decoded) return std::nullopt;
  return heard;
}

bool Decoder::end_live_utterance() {
  Live& live = *live_;
  if (!live.in_utterance) return true;
  const bool ended = ps_end_utt(decoder_) >= 0;
  if (ended && live.voiced_frames >= least_voiced_frames) append_hypothesis(live.heard);
  live.in_utterance = false;
  live.utterance_samples = 0;
  live.voiced_frames = 0;
  live.quiet_frames = 0;
  return ended;
}

bool Decoder::change_channel(const std::string& channel) { return live_ && ps_set_cmn(decoder_, channel.c_str()) == 0; }

std::string Decoder::channel_of(std::span<const float> samples) {
  if (live_ || samples.empty()) return "";
  const auto integers = to_integers(samples);
  if (ps_reinit_feat(decoder_, nullptr) < 0 || ps_start_utt(decoder_) < 0) return "";
  // A whole utterance's features are computed at once, with the mean of all of them, and searched only at its end;
  // a moment of silence in their place leaves that search next to nothing to do.
  const bool measured = ps_process_raw(decoder_, integers.data(), integers.size(), true, true) >= 0;
  std::string mean = measured ? channel() : "";
  const std::array<std::int16_t, 480> quiet{};
  const bool emptied = ps_process_raw(decoder_, quiet.data(), quiet.size(), true, true) >= 0;
  if (ps_end_utt(decoder_) < 0 || !emptied) return "";
  return mean;
}

std::string Decoder::channel() const {
  const char* mean = ps_get_cmn(decoder_, false);
  return mean ? mean : "";
}

void Decoder::append_hypothesis(Transcription& heard) {
  const char* words = ps_get_hyp(decoder_, nullptr);
  if (!words || !*words) return;
  heard.text += (heard.text.empty() ? "" : " ") + std::string(words);
  for (ps_seg_t* segment = ps_seg_iter(decoder_); segment; segment = ps_seg_next(segment)) {
    if (!is_word(ps_seg_word(segment))) continue;
    const double probability = logmath_exp(ps_get_logmath(decoder_), ps_seg_prob(segment, nullptr, nullptr, nullptr));
    heard.segment_confidences.push_back(std::min(1.0f, static_cast<float>(probability)));
  }
}

}  // namespace tq_platform::sphinx
