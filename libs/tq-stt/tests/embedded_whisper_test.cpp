#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "tq_base/ascii.hpp"
#include "tq_base/environment.hpp"
#include "tq_stt/local.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/whisper_model.hpp"
#include "whisper_library.hpp"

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

TEST_F(EmbeddedWhisper, TranscribesRealSpeechWithATrainedModel) {
  const auto model = tq_base::environment_variable("QUELVO_TEST_WHISPER_MODEL");
  if (!model) GTEST_SKIP() << "QUELVO_TEST_WHISPER_MODEL names no model file";

  // 16-bit samples at 16 kHz, without a header.
  const std::string pcm = must(tq_base::read_file("/usr/share/pocketsphinx/test/data/goforward.raw"));
  samples.clear();
  for (std::size_t at = 0; at + 1 < pcm.size(); at += 2) {
    std::int16_t sample = 0;
    std::memcpy(&sample, &pcm[at], sizeof sample);
    samples.push_back(static_cast<float>(sample) / 32768);
  }
  input.samples = samples;
  EXPECT_THAT(tq_base::ascii::lowercased(must(transcribe_file(*model)).text), HasSubstr("go forward"));
}

}  // namespace
