#include <algorithm>
#include <cmath>
#include <format>
#include <map>
#include <thread>
#include <vector>

#include "tq_audio/codec.hpp"
#include "tq_base/log.hpp"
#include "tq_base/process.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/openmp_spinning.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/busy_cores.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/spoken_take.hpp"
#include "tq_test/trained_whisper_model.hpp"
#include "tq_test/whisper_model.hpp"
#include "tq_test/written_forms.hpp"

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
                                    "--no-gpu", "-bo", "1", "-bs", "1"}};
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

/// The model as a download installs it, in a folder of its own, with its quantized copy of `weights` beside it.
struct InstalledModel {
  InstalledModel(std::string_view repository, std::optional<tq_stt::local::WhisperWeights> weights)
      : model(folder.path() / "ggml-model.bin"), weights(weights) {
    std::filesystem::copy_file(trained(repository), model);
    if (weights) must(tq_stt::local::write_quantized_copy(model, tq_stt::local::quantized_copy_path(model), *weights));
  }

  /// Kept loaded between calls, as the application keeps it.
  tq_stt::local::EmbeddedWhisperProvider engine() const {
    return {"bench", model, false,
            std::make_shared<tq_stt::local::WhisperModelKeeper>(
                std::chrono::minutes(3),
                weights ? tq_stt::local::QuantizedCopies::Used : tq_stt::local::QuantizedCopies::Ignored)};
  }

  tq_test::TempDir folder;
  std::filesystem::path model;
  std::optional<tq_stt::local::WhisperWeights> weights;
};

std::string_view name_of(std::optional<tq_stt::local::WhisperWeights> weights) {
  if (!weights) return "f16";
  return weights == tq_stt::local::WhisperWeights::Q8_0 ? "Q8_0" : "Q4_0";
}

/// The release is when the model is already loaded: it was loaded when the key went down.
double release_to_text_ms(const tq_stt::local::EmbeddedWhisperProvider& engine) {
  const tq_types::SttAudioInput input{tq_test::real_recording(kFiveSeconds).samples, "en"};
  must(engine.transcribe(input, {}));
  return median_ms(5, [&] { must(engine.transcribe(input, {})); });
}

tq_test::Measurement release_to_text(std::string_view repository, std::string_view size) {
  const tq_test::TempDir folder;
  const InstalledModel installed(repository, {});
  const WhisperProgram program(installed.model);
  const std::string wav = wav_of(folder, tq_test::real_recording(kFiveSeconds));
  return {.what = std::format("Release to text, whisper {} f16, real 5 s, against whisper-cli", size),
          .figure = release_to_text_ms(installed.engine()),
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

struct WordErrors {
  std::size_t ours = 0, theirs = 0, words = 0, takes = 0;
};

/// whisper-cli's errors with the f16 file on each take, once for each model.
const std::vector<std::size_t>& program_errors(std::string_view repository) {
  static std::map<std::string, std::vector<std::size_t>, std::less<>> known;
  if (const auto found = known.find(repository); found != known.end()) return found->second;
  const tq_test::TempDir folder;
  const WhisperProgram program(trained(repository));
  std::vector<std::size_t> errors;
  for (const auto& take : real_takes()) {
    errors.push_back(tq_test::word_errors(take.words, program.transcribe(wav_of(folder, take))));
  }
  return known.emplace(repository, std::move(errors)).first->second;
}

/// Ours with the weights on each take, against whisper-cli with the f16 file. Once for each model and weights.
WordErrors word_errors_of(std::string_view repository, std::optional<tq_stt::local::WhisperWeights> weights) {
  static std::map<std::pair<std::string, std::string>, WordErrors> known;
  const std::pair key(std::string(repository), std::string(name_of(weights)));
  if (const auto found = known.find(key); found != known.end()) return found->second;
  const InstalledModel installed(repository, weights);
  const auto engine = installed.engine();
  const auto& theirs = program_errors(repository);
  const auto takes = real_takes();
  WordErrors errors{.takes = takes.size()};
  for (std::size_t index = 0; index < takes.size(); ++index) {
    const auto& take = takes[index];
    const std::size_t our_errors =
        tq_test::word_errors(take.words, must(engine.transcribe({take.samples, "en"}, {})).text);
    // Where they part is worth seeing; the sum hides it.
    if (our_errors != theirs[index]) {
      tq_base::log::error(
          "bench", std::format("{} {}: {} errors against {}", name_of(weights), take.name, our_errors, theirs[index]));
    }
    errors.ours += our_errors;
    errors.theirs += theirs[index];
    errors.words += tq_test::word_count(take.words);
  }
  return known.emplace(key, errors).first->second;
}

tq_test::Measurement word_errors(std::string_view repository, std::string_view size,
                                 std::optional<tq_stt::local::WhisperWeights> weights = {}) {
  const WordErrors errors = word_errors_of(repository, weights);
  return {.what = std::format("Word errors in {} words of {} real takes, whisper {} {}: ours against whisper-cli's f16",
                              errors.words, errors.takes, size, name_of(weights)),
          .figure = static_cast<double>(errors.ours),
          .reference = static_cast<double>(errors.theirs),
          .unit = "words",
          .target = tq_test::at_most_times_reference(1)};
}

/// The quantized copy against the f16 file in the same run, taking turns so that both meet the same load; with the
/// word errors of both.
tq_test::Measurement quantized_release_to_text(std::string_view repository, std::string_view size,
                                               tq_stt::local::WhisperWeights weights) {
  const InstalledModel f16(repository, {}), quantized(repository, weights);
  const auto f16_engine = f16.engine(), quantized_engine = quantized.engine();
  std::vector<double> ours, reference;
  for (int round = 0; round < 3; ++round) {
    ours.push_back(release_to_text_ms(quantized_engine));
    reference.push_back(release_to_text_ms(f16_engine));
  }
  std::ranges::sort(ours);
  std::ranges::sort(reference);
  const WordErrors quantized_errors = word_errors_of(repository, weights), f16_errors = word_errors_of(repository, {});
  return {.what = std::format("Release to text, whisper {}, real 5 s, {} ({} word errors) against f16 ({}, "
                              "whisper-cli {}) of {} words",
                              size, name_of(weights), quantized_errors.ours, f16_errors.ours, f16_errors.theirs,
                              f16_errors.words),
          .figure = ours[1],
          .reference = reference[1],
          .target = tq_test::at_most_times_reference(1)};
}

/// A stretch of a long take, which has what was said before it as its prompt: after all the other recordings, against
/// after one of them. The prompt's step decodes all its tokens at once, which a back end may take far slower than the
/// tokens one by one.
TQ_BENCHMARK(WhisperBaseQ8LongPromptReleaseToText) {
  const InstalledModel installed("openai/whisper-base", tq_stt::local::WhisperWeights::Q8_0);
  const auto engine = installed.engine();
  std::string said_before;
  for (const auto& recording : tq_test::real_recordings()) {
    if (recording.name != kFiveSeconds) said_before += recording.words + " ";
  }
  const auto& recording = tq_test::real_recording(kFiveSeconds);
  const auto after = [&](std::string prompt) {
    return tq_types::SttAudioInput{
        .samples = recording.samples, .language = "en", .prompt = std::move(prompt), .goes_on = true};
  };
  const auto long_prompt = after(said_before), short_prompt = after(tq_test::real_recordings().front().words);
  must(engine.transcribe(long_prompt, {}));
  return {.what = std::format("Release to text, whisper base Q8_0, real 5 s, after a prompt of {} words, against one "
                              "of {}",
                              tq_test::word_count(said_before), tq_test::word_count(*short_prompt.prompt)),
          .figure = median_ms(5, [&] { must(engine.transcribe(long_prompt, {})); }),
          .reference = median_ms(5, [&] { must(engine.transcribe(short_prompt, {})); }),
          .target = tq_test::at_most_times_reference(1.3)};
}

/// With the language left to the model, each take after a long one, as a meeting's chunks and a dictation can follow
/// each other. The long one leaves the state with the whole window.
TQ_BENCHMARK(WhisperBaseAutoLanguageAfterALongTake) {
  const tq_test::TempDir folder;
  const InstalledModel installed("openai/whisper-base", {});
  const auto& model = installed.model;
  const auto& recording = tq_test::real_recording(kFiveSeconds);
  std::vector<float> long_take;
  while (long_take.size() < 29 * tq_types::kSpeechSampleRate) long_take.append_range(recording.samples);
  const auto engine = installed.engine();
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

/// Beside one busy loop on each core, as a build makes it, against the same cores idle: taking turns, so that both
/// meet the machine as it is, and each after a pause as long as the take, as when it is spoken.
tq_test::Measurement beside_busy_cores(std::string_view repository, std::string_view size,
                                       tq_stt::local::WhisperWeights weights) {
  const InstalledModel installed(repository, weights);
  const auto engine = installed.engine();
  const auto& recording = tq_test::real_recording(kFiveSeconds);
  const tq_types::SttAudioInput input{recording.samples, "en"};
  const std::string words = must(engine.transcribe(input, {})).text;
  const auto spoken = std::chrono::milliseconds(static_cast<int>(recording.seconds() * 1000));
  std::vector<double> idle, busy;
  for (int round = 0; round < 5; ++round) {
    std::this_thread::sleep_for(spoken);
    idle.push_back(median_ms(1, [&] { must(engine.transcribe(input, {})); }));
    const tq_test::BusyCores loops;
    std::this_thread::sleep_for(spoken);
    std::string heard;
    busy.push_back(median_ms(1, [&] { heard = must(engine.transcribe(input, {})).text; }));
    if (heard != words) tq_test::abandon(std::format("beside busy loops \"{}\", idle \"{}\"", heard, words));
    tq_base::log::error("bench", std::format("idle {:.0f} ms, beside busy loops {:.0f} ms", idle.back(), busy.back()));
  }
  std::ranges::sort(idle);
  std::ranges::sort(busy);
  return {.what = std::format("Release to text, whisper {} {}, real 5 s, beside a busy loop on each of {} cores, "
                              "against them idle",
                              size, name_of(weights), tq_test::BusyCores::allowed_cores().size()),
          .figure = busy[2],
          .reference = idle[2],
          .target = tq_test::at_most_times_reference(3)};
}

TQ_BENCHMARK(WhisperBaseBesideBusyCores) {
  return beside_busy_cores("openai/whisper-base", "base", tq_stt::local::WhisperWeights::Q8_0);
}
TQ_BENCHMARK(WhisperSmallBesideBusyCores) {
  return beside_busy_cores("openai/whisper-small", "small", tq_stt::local::WhisperWeights::Q4_0);
}

TQ_BENCHMARK(WhisperBaseReleaseToText) { return release_to_text("openai/whisper-base", "base"); }
TQ_BENCHMARK(WhisperBaseEnglishReleaseToText) { return release_to_text("openai/whisper-base.en", "base.en"); }
TQ_BENCHMARK(WhisperTinyEnglishReleaseToText) { return release_to_text("openai/whisper-tiny.en", "tiny.en"); }
TQ_BENCHMARK(WhisperBaseWordErrors) { return word_errors("openai/whisper-base", "base"); }
TQ_BENCHMARK(WhisperBaseEnglishWordErrors) { return word_errors("openai/whisper-base.en", "base.en"); }

using tq_stt::local::WhisperWeights;
TQ_BENCHMARK(WhisperTinyEnglishQ8ReleaseToText) {
  return quantized_release_to_text("openai/whisper-tiny.en", "tiny.en", WhisperWeights::Q8_0);
}
TQ_BENCHMARK(WhisperBaseQ8ReleaseToText) {
  return quantized_release_to_text("openai/whisper-base", "base", WhisperWeights::Q8_0);
}
TQ_BENCHMARK(WhisperBaseQ4ReleaseToText) {
  return quantized_release_to_text("openai/whisper-base", "base", WhisperWeights::Q4_0);
}
TQ_BENCHMARK(WhisperBaseEnglishQ8ReleaseToText) {
  return quantized_release_to_text("openai/whisper-base.en", "base.en", WhisperWeights::Q8_0);
}
TQ_BENCHMARK(WhisperBaseEnglishQ4ReleaseToText) {
  return quantized_release_to_text("openai/whisper-base.en", "base.en", WhisperWeights::Q4_0);
}
TQ_BENCHMARK(WhisperSmallQ4ReleaseToText) {
  return quantized_release_to_text("openai/whisper-small", "small", WhisperWeights::Q4_0);
}
TQ_BENCHMARK(WhisperSmallQ4WordErrors) { return word_errors("openai/whisper-small", "small", WhisperWeights::Q4_0); }
TQ_BENCHMARK(WhisperTinyEnglishQ8WordErrors) {
  return word_errors("openai/whisper-tiny.en", "tiny.en", WhisperWeights::Q8_0);
}
TQ_BENCHMARK(WhisperBaseQ8WordErrors) { return word_errors("openai/whisper-base", "base", WhisperWeights::Q8_0); }

/// The sentences whose written form matters, in both voices, each heard from starts 10 ms apart, as a microphone's
/// fragments shift a take: the forms that whisper-cli writes from the same start and ours does not. Whisper tips a form
/// with a few milliseconds of the start, so only the same start compares.
tq_test::Measurement written_forms_from_shifted_starts(std::string_view repository, std::string_view size,
                                                       WhisperWeights weights) {
  const InstalledModel installed(repository, weights);
  const auto engine = installed.engine();
  const WhisperProgram program(tq_stt::local::quantized_copy_path(installed.model));
  const tq_test::TempDir folder;
  std::size_t lost = 0, written = 0, hearings = 0;
  for (const std::string_view sentence : tq_test::kDictationsWithWrittenForms) {
    for (const auto voice : {tq_test::Voice::Woman, tq_test::Voice::Man}) {
      const auto take = tq_test::spoken_take(voice, std::format("{{0.3}} {} {{0.5}}", sentence));
      if (!take) tq_test::abandon(take.error());
      for (const std::size_t lead_ms : {0, 10, 20}) {
        std::vector<float> samples(lead_ms * tq_types::kSpeechSampleRate / 1000);
        samples.append_range(take->samples);
        const std::string wav =
            folder.write(std::format("{}.wav", hearings++), must(tq_audio::codec::encode_wav_16khz_mono_i16(samples)));
        // Both hear the same samples: the file's 16 bits, as whisper-cli reads them, tip a form as the start does.
        for (float& sample : samples)
          sample = static_cast<float>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)) / 32768.0f;
        const std::string reference(tq_base::trim(program.transcribe(wav)));
        const std::string ours = must(engine.transcribe({samples, "en"}, {})).text;
        const auto missing = tq_test::written_forms_missing(reference, ours);
        for (const auto& form : missing) {
          tq_base::log::warn("bench", "a written form lost",
                             {{"form", form}, {"lead_ms", lead_ms}, {"ours", ours}, {"whisper_cli", reference}});
        }
        lost += missing.size();
        written += tq_test::written_forms(reference).size();
      }
    }
  }
  return {
      .what = std::format("Written forms in {} hearings of sentences that need them, from starts 10 ms apart, whisper "
                          "{} {}: those that whisper-cli wrote and ours did not, against how many it wrote",
                          hearings, size, name_of(weights)),
      .figure = static_cast<double>(lost),
      .reference = static_cast<double>(written),
      .unit = "",
      .target = tq_test::at_most(0)};
}
TQ_BENCHMARK(WhisperBaseQ8WrittenFormsFromShiftedStarts) {
  return written_forms_from_shifted_starts("openai/whisper-base", "base", WhisperWeights::Q8_0);
}
TQ_BENCHMARK(WhisperSmallQ4WrittenFormsFromShiftedStarts) {
  return written_forms_from_shifted_starts("openai/whisper-small", "small", WhisperWeights::Q4_0);
}
TQ_BENCHMARK(WhisperBaseQ4WordErrors) { return word_errors("openai/whisper-base", "base", WhisperWeights::Q4_0); }
TQ_BENCHMARK(WhisperBaseEnglishQ8WordErrors) {
  return word_errors("openai/whisper-base.en", "base.en", WhisperWeights::Q8_0);
}
TQ_BENCHMARK(WhisperBaseEnglishQ4WordErrors) {
  return word_errors("openai/whisper-base.en", "base.en", WhisperWeights::Q4_0);
}

TQ_BENCHMARK(EmbeddedWhisper) {
  const tq_test::TempDir folder;
  const std::vector samples(5 * tq_types::kSpeechSampleRate, 0.1f);
  const std::string model = folder.write("model.bin", tq_test::weightless_whisper_model({.width = 384, .layers = 4}));
  const std::string wav = folder.write("speech.wav", must(tq_audio::codec::encode_wav_16khz_mono_i16(samples)));

  const tq_stt::local::EmbeddedWhisperProvider engine("bench", model, false);
  const tq_base::Command program{
      "whisper-cli", {"-m", model, "-f", wav, "-l", "en", "--no-prints", "--no-gpu", "-bo", "1", "-bs", "1"}};
  const auto run_program = [&] {
    if (const auto ran = must(tq_base::run_process(program)); !ran.status.success()) tq_test::abandon(ran.errors);
  };
  return {.what = "In-process whisper, 5 s, tiny model's shape, against whisper-cli",
          .figure = median_ms(5, [&] { must(engine.transcribe({samples, "en"}, {})); }),
          .reference = median_ms(5, run_program),
          .target = tq_test::at_most_times_reference(1)};
}

}  // namespace
