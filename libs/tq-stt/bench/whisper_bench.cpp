#include <algorithm>
#include <format>
#include <vector>

#include "tq_audio/codec.hpp"
#include "tq_base/process.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/trained_whisper_model.hpp"
#include "tq_test/whisper_model.hpp"

namespace {

using tq_test::median_ms;
using tq_test::must;

/// A real take of 5.3 s.
constexpr std::string_view kFiveSeconds = "sense_and_sensibility_01_austen_64kb-0890";

/// whisper.cpp's own program, with the same greedy decoding as ours, without timestamps as ours for a short take, and
/// with its whole window.
class WhisperProgram {
 public:
  explicit WhisperProgram(std::filesystem::path model) : model_(std::move(model)) {}

  std::string transcribe(const std::string& wav, const std::string& language = "en") const {
    const tq_base::Command program{"whisper-cli",
                                   {"-m", model_.string(), "-f", wav, "-l", language, "--no-prints", "--no-timestamps",
                                    "--no-gpu", "--no-flash-attn", "-bo", "1", "-bs", "1"}};
    const auto ran = must(tq_base::run_process(program));
    if (!ran.status.success()) tq_test::abandon(ran.errors);
    return ran.output;
  }

 private:
  std::filesystem::path model_;
};

std::filesystem::path trained(std::string_view repository) {
  auto model = tq_test::trained_whisper_model(repository);
  if (!model) tq_test::abandon(model.error());
  return *model;
}

std::string wav_of(const tq_test::TempDir& folder, const tq_test::Recording& recording) {
  return folder.write(recording.name + ".wav", must(tq_audio::codec::encode_wav_16khz_mono_i16(recording.samples)));
}

/// The release is when the model is already loaded: it was loaded when the key went down.
tq_test::Measurement release_to_text(std::string_view repository, std::string_view size) {
  const tq_test::TempDir folder;
  const auto model = trained(repository);
  const auto& recording = tq_test::real_recording(kFiveSeconds);
  const auto models = std::make_shared<tq_stt::local::WhisperModelKeeper>();
  const tq_stt::local::EmbeddedWhisperProvider engine("bench", model, false, models);
  const tq_types::SttAudioInput input{recording.samples, "en"};
  must(engine.transcribe(input, {}));

  const WhisperProgram program(model);
  const std::string wav = wav_of(folder, recording);
  return {.what = std::format("Release to text, whisper {}, real 5 s, against whisper-cli", size),
          .figure = median_ms(5, [&] { must(engine.transcribe(input, {})); }),
          .reference = median_ms(3, [&] { program.transcribe(wav); }),
          .target = tq_test::at_most(300)};
}

/// Over all ten recordings.
tq_test::Measurement word_errors(std::string_view repository, std::string_view size) {
  const tq_test::TempDir folder;
  const auto model = trained(repository);
  const tq_stt::local::EmbeddedWhisperProvider engine("bench", model, false,
                                                      std::make_shared<tq_stt::local::WhisperModelKeeper>());
  const WhisperProgram program(model);
  std::size_t ours = 0, theirs = 0;
  for (const auto& recording : tq_test::real_recordings()) {
    ours += tq_test::word_errors(recording.words, must(engine.transcribe({recording.samples, "en"}, {})).text);
    theirs += tq_test::word_errors(recording.words, program.transcribe(wav_of(folder, recording)));
  }
  return {.what = std::format("Word errors in 92 words, whisper {}: fitted window against whisper-cli's whole", size),
          .figure = static_cast<double>(ours),
          .reference = static_cast<double>(theirs),
          .unit = "words",
          .target = tq_test::at_most_times_reference(1)};
}

/// With the language left to the model, each take after a long one, as a meeting's chunks and a dictation can follow
/// each other. The long one leaves the state with the whole window.
TQ_BENCHMARK(WhisperBaseAutoLanguageAfterALongTake) {
  const tq_test::TempDir folder;
  const auto model = trained("openai/whisper-base");
  const auto& recording = tq_test::real_recording(kFiveSeconds);
  std::vector<float> long_take;
  while (long_take.size() < 29 * tq_types::kSpeechSampleRate) long_take.append_range(recording.samples);
  const tq_stt::local::EmbeddedWhisperProvider engine("bench", model, false,
                                                      std::make_shared<tq_stt::local::WhisperModelKeeper>());
  const tq_types::SttAudioInput input{recording.samples, "auto"}, long_input{long_take, "auto"};
  std::vector<double> figures;
  for (int run = 0; run < 3; ++run) {
    must(engine.transcribe(long_input, {}));
    figures.push_back(median_ms(1, [&] { must(engine.transcribe(input, {})); }));
  }
  std::ranges::sort(figures);

  const WhisperProgram program(model);
  const std::string wav = wav_of(folder, recording);
  return {.what = "Release to text, whisper base, language auto after a long take, real 5 s, against whisper-cli",
          .figure = figures[1],
          .reference = median_ms(3, [&] { program.transcribe(wav, "auto"); }),
          .target = tq_test::at_most_times_reference(1)};
}

TQ_BENCHMARK(WhisperBaseReleaseToText) { return release_to_text("openai/whisper-base", "base"); }
TQ_BENCHMARK(WhisperBaseEnglishReleaseToText) { return release_to_text("openai/whisper-base.en", "base.en"); }
TQ_BENCHMARK(WhisperTinyEnglishReleaseToText) { return release_to_text("openai/whisper-tiny.en", "tiny.en"); }
TQ_BENCHMARK(WhisperBaseWordErrors) { return word_errors("openai/whisper-base", "base"); }
TQ_BENCHMARK(WhisperBaseEnglishWordErrors) { return word_errors("openai/whisper-base.en", "base.en"); }

TQ_BENCHMARK(EmbeddedWhisper) {
  const tq_test::TempDir folder;
  const std::vector samples(5 * tq_types::kSpeechSampleRate, 0.1f);
  const std::string model = folder.write("model.bin", tq_test::weightless_whisper_model({.width = 384, .layers = 4}));
  const std::string wav = folder.write("speech.wav", must(tq_audio::codec::encode_wav_16khz_mono_i16(samples)));

  const tq_stt::local::EmbeddedWhisperProvider engine("bench", model, false);
  const tq_base::Command program{
      "whisper-cli",
      {"-m", model, "-f", wav, "-l", "en", "--no-prints", "--no-gpu", "--no-flash-attn", "-bo", "1", "-bs", "1"}};
  const auto run_program = [&] {
    if (const auto ran = must(tq_base::run_process(program)); !ran.status.success()) tq_test::abandon(ran.errors);
  };
  return {.what = "In-process whisper, 5 s, tiny model's shape, against whisper-cli",
          .figure = median_ms(5, [&] { must(engine.transcribe({samples, "en"}, {})); }),
          .reference = median_ms(5, run_program),
          .target = tq_test::at_most_times_reference(1)};
}

}  // namespace
