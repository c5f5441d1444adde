#include <algorithm>
#include <format>
#include <vector>

#include "tq_audio/codec.hpp"
#include "tq_base/log.hpp"
#include "tq_base/process.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/openmp_spinning.hpp"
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

// As the application does first in `main`.
[[maybe_unused]] const bool started_again = (tq_stt::start_with_brief_openmp_spinning(), true);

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

/// Each recording as it is, and as a dictation holds it, with quiet before and after; and two after each other with a
/// pause between, as people dictate sentences. A window fitted to the take loses more words in these than in the bare
/// recordings.
std::vector<tq_test::Recording> real_takes() {
  const auto quiet = [](int ms) { return std::vector<float>(static_cast<std::size_t>(ms) * 16); };
  const auto joined = [&](std::string name, int before, std::vector<const tq_test::Recording*> parts, int pause,
                          int after) {
    tq_test::Recording take{std::move(name), quiet(before), {}};
    for (const auto* part : parts) {
      if (part != parts.front()) {
        take.samples.append_range(quiet(pause));
        take.words += ' ';
      }
      take.samples.append_range(part->samples);
      take.words += part->words;
    }
    take.samples.append_range(quiet(after));
    return take;
  };
  const auto& recordings = tq_test::real_recordings();
  std::vector<tq_test::Recording> takes;
  for (const auto& recording : recordings) {
    takes.push_back(recording);
    takes.push_back(joined(recording.name + " after 250 ms", 250, {&recording}, 0, 400));
    takes.push_back(joined(recording.name + " after 800 ms", 800, {&recording}, 0, 300));
  }
  for (std::size_t index = 0; index + 1 < recordings.size(); ++index) {
    takes.push_back(
        joined(recordings[index].name + " and the next", 250, {&recordings[index], &recordings[index + 1]}, 300, 400));
  }
  return takes;
}

tq_test::Measurement word_errors(std::string_view repository, std::string_view size) {
  const tq_test::TempDir folder;
  const auto model = trained(repository);
  const tq_stt::local::EmbeddedWhisperProvider engine("bench", model, false,
                                                      std::make_shared<tq_stt::local::WhisperModelKeeper>());
  const WhisperProgram program(model);
  const auto takes = real_takes();
  std::size_t ours = 0, theirs = 0, words = 0;
  for (const auto& take : takes) {
    const std::size_t our_errors =
        tq_test::word_errors(take.words, must(engine.transcribe({take.samples, "en"}, {})).text);
    const std::size_t their_errors = tq_test::word_errors(take.words, program.transcribe(wav_of(folder, take)));
    // Where they part is worth seeing; the sum hides it.
    if (our_errors != their_errors) {
      tq_base::log::error("bench", std::format("{}: {} errors against {}", take.name, our_errors, their_errors));
    }
    ours += our_errors;
    theirs += their_errors;
    words += tq_test::word_count(take.words);
  }
  return {.what = std::format("Word errors in {} words of {} real takes, whisper {}: ours against whisper-cli's", words,
                              takes.size(), size),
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
