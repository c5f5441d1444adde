#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tq_base/files.hpp"
#include "tq_base/sha256.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/trained_whisper_model.hpp"
#include "tq_test/whisper_model.hpp"
#include "whisper_library.hpp"
#include "whisper_window.hpp"

namespace {

using namespace std::string_literals;
using namespace tq_stt::local;
using testing::HasSubstr;
using tq_test::error_text;
using tq_test::must;
using tq_test::reciting_whisper_model;
using tq_test::weightless_whisper_model;

struct EmbeddedWhisper : testing::Test {
  auto transcribe_file(const std::filesystem::path& model) const {
    return EmbeddedWhisperProvider("test", model, true).transcribe(input, stop.get_token());
  }
  auto transcribe(std::string_view model) const { return transcribe_file(folder.write("model.bin", model)); }

  tq_test::TempDir folder;
  std::vector<float> samples = std::vector(32'000, 0.1f);
  tq_types::SttAudioInput input{samples};
  std::stop_source stop;
};

TEST_F(EmbeddedWhisper, JoinsWhatTheModelSaysAndPrintsNothing) {
  samples.resize(33 * 16'000, 0.1f);
  samples[100] = NAN;
  input = {samples, "AUTO", "Quelvo, Tarnwick"};
  testing::internal::CaptureStderr();
  const auto result = transcribe(reciting_whisper_model("Grüß dich."));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(must(result).text, "Grüß dich. Grüß dich.");
  EXPECT_EQ(result->detected_language, "AUTO");
}

TEST_F(EmbeddedWhisper, HearingNothingIsNoFailure) {
  EXPECT_EQ(must(transcribe(weightless_whisper_model({.multilingual = false}))).text, "");
  input.samples = input.samples.first(1);
  EXPECT_EQ(must(transcribe(weightless_whisper_model())).text, "");
}

TEST_F(EmbeddedWhisper, ExplainsATruncatedOrForeignModel) {
  const std::string model = reciting_whisper_model("Hello.");
  for (const std::size_t size : {0UZ, 20UZ, 1000UZ, 100'000UZ, model.size() / 2, model.size() - 1}) {
    EXPECT_EQ(error_text(transcribe(model.substr(0, size))),
              "transcription error: failed to load whisper model: the file is cut short; download the model again");
  }
  const std::size_t last_tensor = model.rfind("decoder.ln.bias") - 16;
  EXPECT_THAT(error_text(transcribe(model.substr(0, last_tensor))), HasSubstr("not all tensors loaded"));

  // The magic number, the number of heads, and the format of the weights.
  for (const std::size_t place : {0, 16, 44}) {
    EXPECT_THAT(error_text(transcribe(std::string(model).replace(place, 1, "\x05"))), HasSubstr("not a whisper model"));
  }
  EXPECT_THAT(error_text(transcribe_file(folder / "missing.bin")), HasSubstr("No such file or directory"));
}

TEST_F(EmbeddedWhisper, RefusesWhatTheLibraryCannotTake) {
  EXPECT_EQ(error_text(transcribe_file("\xff")), "provider configuration error: whisper model path is not valid UTF-8");
  input.prompt = "a\0b"s;
  EXPECT_THAT(error_text(transcribe_file("missing")), HasSubstr("holds a NUL character"));
  input.samples = {};
  EXPECT_EQ(error_text(transcribe_file("missing")), "transcription error: cannot transcribe empty audio buffer");
}

TEST_F(EmbeddedWhisper, GivesNoTextOnceStopped) {
  stop.request_stop();
  EXPECT_THAT(error_text(transcribe(reciting_whisper_model("Hello."))), HasSubstr("cancelled"));
}

/// What this process's threads have run so far, OpenMP's teams among them.
std::chrono::microseconds processor_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto of = [](const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
  };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

// The encoder is most of a run's work. Stopped within it, a run that went on to its end would keep cores from the
// run that took its place, and a program that quits waiting.
TEST_F(EmbeddedWhisper, StopsWithinTheEncoderAndItsStateHearsTheNextTake) {
  samples.resize(30 * 16'000, 0.1f);
  // A language named, since detecting one runs an encoder of its own.
  input = {samples, "en"};
  const auto model = folder.write("model.bin", weightless_whisper_model({.width = 384, .layers = 4}));
  const EmbeddedWhisperProvider provider(
      "test", model, true, std::make_shared<WhisperModelKeeper>(std::chrono::minutes(3), QuantizedCopies::Ignored));
  must(provider.transcribe(input, {}));
  const auto before_whole = processor_time();
  must(provider.transcribe(input, {}));
  const auto whole = processor_time() - before_whole;

  const auto started = processor_time();
  std::atomic<bool> ended = false;
  std::optional<tq_types::TqResult<tq_types::SttTranscriptionResult>> result;
  std::jthread running([&] {
    result = provider.transcribe(input, stop.get_token());
    ended = true;
  });
  // A tenth of the work is past the spectrogram, and well before the encoder's end.
  while (!ended && processor_time() - started < whole / 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop.request_stop();
  running.join();
  EXPECT_THAT(error_text(*result), HasSubstr("cancelled"));
  EXPECT_LT(processor_time() - started, whole / 2) << "of " << whole.count() << " us";

  EXPECT_EQ(must(provider.transcribe(input, {})).text, "");
}

TEST(WhisperParameters, DetectTheLanguageUnlessOneIsNamedOrTheModelKnowsOnlyEnglish) {
  const struct {
    std::optional<std::string> language;
    bool multilingual;
    const char* expected;
  } cases[] = {
      {{}, true, "auto"}, {"Auto", true, "auto"}, {"de", true, "de"}, {{}, false, "en"}, {"auto", false, "en"}};
  for (const auto& [language, multilingual, expected] : cases) {
    const tq_types::SttAudioInput input{.language = language, .prompt = " Quelvo"};
    const auto parameters = run_parameters(input, multilingual);
    EXPECT_STREQ(parameters.language, expected);
    EXPECT_STREQ(parameters.initial_prompt, " Quelvo");
    EXPECT_FALSE(parameters.detect_language);
    EXPECT_FALSE(parameters.translate);
    EXPECT_EQ(parameters.greedy.best_of, 1);
  }
}

/// A trained model installed as a download installs it: the file, and then its quantized copy, made from it by the
/// keeper, which loads the copy where copies pay.
struct InstalledModel {
  InstalledModel(const tq_test::TempDir& folder, const std::filesystem::path& trained)
      : model(folder.path() / "ggml-model.bin") {
    std::filesystem::copy_file(trained, model);
    models->make_quantized_copy(model, tq_base::sha256_hex(must(tq_base::read_file(model))));
    models->wait_for_copies();
    EXPECT_EQ(must(models->lease(model, false)).file(), copies_pay_here() ? quantized_copy_path(model) : model);
  }

  std::filesystem::path model;
  std::shared_ptr<WhisperModelKeeper> models = std::make_shared<WhisperModelKeeper>();
};

TEST_F(EmbeddedWhisper, HearsRealSpeechWithATrainedModelKeptBetweenCalls) {
  const auto trained = tq_test::trained_whisper_model("openai/whisper-tiny.en");
  if (!trained) GTEST_SKIP() << trained.error();
  const tq_test::TempDir folder;
  const InstalledModel installed(folder, *trained);
  const auto& models = installed.models;
  const EmbeddedWhisperProvider engine("whisper-tiny.en", installed.model, false, models);

  std::size_t errors = 0, words = 0;
  for (const auto& recording : tq_test::real_recordings()) {
    // The short ones, since a slow machine takes seconds for each.
    if (recording.seconds() > 3.5) continue;
    const auto heard = must(engine.transcribe({recording.samples, "en"}, {})).text;
    errors += tq_test::word_errors(recording.words, heard);
    words += tq_test::word_count(recording.words);
    // A model that has lost its way says far more than was said.
    EXPECT_LE(tq_test::word_count(heard), tq_test::word_count(recording.words) + 2) << recording.name << ": " << heard;
  }
  // whisper.cpp's own program makes 4 errors in these 36 words, and a thread more or less can make one more.
  EXPECT_LE(errors, 5u) << "of " << words;
  EXPECT_TRUE(models->holds_a_model());
}

// The catalog's other Whisper models that the model hub serves, each from its own checkpoint: a larger model has more
// layers, and the large ones 128 mel bands and a larger vocabulary, which a model file must carry right to be heard.
TEST(ServedWhisperModels, EachLoadsAsADownloadInstallsItAndHearsRealSpeech) {
  struct Served {
    std::string_view repository;
    std::size_t most_errors;
  };
  // Of these 15 words, whisper-cli with the f16 files gets 1, 1 and 0 wrong; fewer bits or another thread count may
  // cost one more.
  const Served served[] = {
      {"openai/whisper-base", 2}, {"openai/whisper-small", 2}, {"openai/whisper-large-v3-turbo", 1}};
  for (const auto& [repository, most_errors] : served) {
    SCOPED_TRACE(repository);
    const auto trained = tq_test::trained_whisper_model(repository);
    if (!trained) GTEST_SKIP() << trained.error();
    const tq_test::TempDir folder;
    const InstalledModel installed(folder, *trained);
    const EmbeddedWhisperProvider engine("served", installed.model, false, installed.models);
    std::size_t errors = 0;
    std::string all_heard;
    for (const std::string_view name : {"sense_and_sensibility_01_austen_64kb-0880", "005"}) {
      const auto& recording = tq_test::real_recording(name);
      const auto heard = must(engine.transcribe({recording.samples, "en"}, {})).text;
      errors += tq_test::word_errors(recording.words, heard);
      all_heard += heard + " | ";
    }
    EXPECT_LE(errors, most_errors) << all_heard;
  }
}

TEST(WhisperWindow, AStateIsMadeAnewForEachChangeToAWindowWhoseRowsItWouldNotFill) {
  const struct {
    std::optional<int> last;
    int next;
    bool anew;
  } cases[] = {
      {{}, 1152, false}, {{}, 384, false},   {1152, 1152, false}, {768, 1152, true},  {1024, 1152, true},
      {512, 1152, true}, {1178, 1152, true}, {1152, 768, false},  {1152, 512, false}, {384, 512, false},
      {512, 384, true},  {1152, 1500, true}, {1500, 1500, false}, {1500, 1152, true},
  };
  for (const auto& [last, next, anew] : cases) {
    EXPECT_EQ(needs_a_new_state(last, next), anew) << last.value_or(0) << " then " << next;
  }
}

TEST(WhisperWindow, FitsTheTakeOnlyForMeasuredModelsAndNeverNearlyTheWholeWindow) {
  constexpr std::size_t kSecond = 16'000;
  const struct {
    std::size_t samples;
    int width;
    bool multilingual;
    bool goes_on;
    std::optional<int> frames;
  } cases[] = {
      {kSecond / 2, 512, false, false, 512},
      {8 * kSecond, 512, false, false, 528},
      {8 * kSecond + 1, 512, false, false, 529},
      {5 * kSecond, 512, true, false, {}},
      {27 * kSecond, 512, false, false, 1478},
      {28 * kSecond, 512, false, false, {}},
      {5 * kSecond, 384, false, false, {}},
      {5 * kSecond, 1280, true, false, {}},
      {5 * kSecond, 768, true, false, 512},
      {12 * kSecond, 768, true, false, 728},
      {5 * kSecond, 768, false, false, {}},
      // Going on from what was said before.
      {5 * kSecond, 512, true, true, 768},
      {15 * kSecond, 512, true, true, 878},
      {2 * kSecond, 512, false, true, 512},
      {28 * kSecond, 512, true, true, {}},
      {5 * kSecond, 384, false, true, {}},
      {5 * kSecond, 768, true, true, 768},
  };
  for (const auto& [samples, width, multilingual, goes_on, frames] : cases) {
    EXPECT_EQ(fitted_window(samples, width, multilingual, goes_on), frames)
        << samples << " samples, width " << width << (goes_on ? ", going on" : "");
  }
}

/// `seconds` of a room's noise at `noise` RMS, and a voice's syllables in it, 200 ms each, at 0.1 RMS and 0.3 s apart.
std::vector<float> room(double seconds, float noise, int syllables) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 16'000));
  std::uint32_t state = 1;
  for (float& sample : samples) {
    state = state * 1'664'525 + 1'013'904'223;
    sample = noise * std::sqrt(3.0f) * (static_cast<float>(state >> 8) / (1 << 23) - 1.0f);
  }
  for (int syllable = 0; syllable < syllables; ++syllable) {
    const std::size_t start = 4'800 + static_cast<std::size_t>(syllable) * 4'800;
    for (std::size_t index = 0; index < 3'200 && start + index < samples.size(); ++index)
      samples[start + index] += 0.14f * std::sin(static_cast<float>(index) * 0.08f);
  }
  return samples;
}

TEST(WhisperWindow, TellsARunawayDecodeFromSpeech) {
  const std::vector<float> two_quiet_seconds(32'000), twenty_quiet_seconds(320'000), four_quiet_seconds(64'000);
  // Two seconds of a voice, of which a word's worth is quiet.
  std::vector<float> two_seconds_said(32'000, 0.1f);
  std::fill_n(two_seconds_said.begin(), 8'000, 0.0f);
  const std::vector<whisper_token> sentence{314, 1101, 257, 1310, 286, 1243, 13, 314, 1101, 257, 1310, 286};
  std::vector<whisper_token> looping{2681, 286, 9784};
  for (int repeat = 0; repeat < 4; ++repeat) looping.insert(looping.end(), {2681, 286, 9784});
  const std::vector<whisper_token> chattering(40, 1110);
  // "Five five five five five five five five" for "five five".
  const std::vector<whisper_token> counting(8, 1936);
  std::vector<whisper_token> long_speech;
  for (whisper_token token = 0; token < 40; ++token) long_speech.push_back(1000 + token);
  // "He was not an ill-disposed young man." twice for once.
  std::vector<whisper_token> said_twice{679, 390, 407, 281, 3171, 12, 6381, 1335, 1862, 582, 13};
  said_twice.append_range(std::vector(said_twice));

  // "OK." in a room's noise; "no" six times, and "five" twice, by a voice there.
  const std::vector<float> okay_in_a_room = room(2, 0.01f, 1), six_syllables = room(2.2, 0.01f, 6),
                           two_syllables = room(2, 0.003f, 2), eight_syllables = room(3, 0.003f, 8);
  const std::vector<whisper_token> okay{7477, 13}, said_no_six_times(6, 645);
  std::vector<whisper_token> sentence_and_then_a_loop(sentence);
  sentence_and_then_a_loop.append_range(counting);

  const struct {
    std::span<const whisper_token> tokens;
    const std::vector<float>& samples;
    bool ran_away;
  } cases[] = {
      {okay, okay_in_a_room, false},
      {said_no_six_times, six_syllables, false},
      {counting, two_syllables, true},
      {said_no_six_times, two_syllables, true},
      {sentence_and_then_a_loop, eight_syllables, true},
      {std::span(sentence_and_then_a_loop).first(14), eight_syllables, false},
      {sentence, two_quiet_seconds, false},
      {std::vector<whisper_token>{1110, 1110, 1110, 1110}, two_quiet_seconds, false},
      {looping, two_quiet_seconds, true},
      {counting, two_quiet_seconds, true},
      {chattering, twenty_quiet_seconds, true},
      {long_speech, two_quiet_seconds, true},
      {long_speech, four_quiet_seconds, false},
      {said_twice, four_quiet_seconds, true},
      {std::span(said_twice).first(11), two_seconds_said, false},
      // A sentence's worth of voice, and the decode stopped after a word.
      {std::span(sentence).first(1), two_seconds_said, true},
      {std::span(sentence).first(2), two_seconds_said, false},
  };
  for (std::size_t index = 0; const auto& [tokens, samples, expected] : cases) {
    EXPECT_EQ(ran_away(tokens, samples), expected) << "case " << index++;
  }
}

TEST(WhisperModels, KeepOneModelForOverlappingCallsUntilItIsIdle) {
  const tq_test::TempDir folder;
  const auto path = folder.write("model.bin", weightless_whisper_model());
  WhisperModelKeeper models(std::chrono::milliseconds(100));
  EXPECT_FALSE(models.holds_a_model());

  models.preload(path, false);
  EXPECT_TRUE(tq_test::eventually([&] { return models.holds_a_model(); }));
  {
    const auto lease = must(models.lease(path, false));
    const auto overlapping = must(models.lease(path, false));
    EXPECT_EQ(&overlapping.context(), &lease.context());
    EXPECT_NE(&overlapping.state(), &lease.state());
  }
  EXPECT_TRUE(tq_test::eventually([&] { return !models.holds_a_model(); }));
}

double resident_mb() {
  const std::string statm = must(tq_base::read_file("/proc/self/statm"));
  std::istringstream pages(statm);
  double size = 0, resident = 0;
  pages >> size >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// A stopped call may go on beside the next ones on a busy machine; what each took must not stay for minutes after.
TEST(WhisperModels, GiveBackTheStatesOfOverlappingCallsOnceTheyEnd) {
  const auto trained = tq_test::trained_whisper_model("openai/whisper-tiny.en");
  if (!trained) GTEST_SKIP() << trained.error();
  WhisperModelKeeper models(std::chrono::hours(1), QuantizedCopies::Ignored);
  static_cast<void>(must(models.lease(*trained, false)));
  const double with_one_state = resident_mb();
  {
    std::vector<WhisperLease> overlapping;
    for (int call = 0; call < 4; ++call) overlapping.push_back(must(models.lease(*trained, false)));
    ASSERT_GT(resident_mb(), with_one_state + 20);
  }
  EXPECT_LT(resident_mb(), with_one_state + 5);
  EXPECT_TRUE(models.holds_a_model());
}

TEST(WhisperModels, LoadAFileAgainOnceItChanged) {
  const tq_test::TempDir folder;
  const auto path = folder.write("model.bin", weightless_whisper_model());
  WhisperModelKeeper models(std::chrono::hours(1));
  EXPECT_EQ(whisper_is_multilingual(&must(models.lease(path, false)).context()), 1);
  folder.write("model.bin", weightless_whisper_model({.multilingual = false}));
  EXPECT_EQ(whisper_is_multilingual(&must(models.lease(path, false)).context()), 0);
  std::filesystem::remove(path);
  EXPECT_THAT(error_text(models.lease(path, false)), HasSubstr("No such file"));
}

}  // namespace
