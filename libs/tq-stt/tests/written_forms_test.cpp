#include "tq_test/written_forms.hpp"

#include <gmock/gmock.h>

#include <format>
#include <ranges>

#include "tq_audio/codec.hpp"
#include "tq_base/files.hpp"
#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/sound_tags.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/room_noise.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/spoken_take.hpp"
#include "tq_test/trained_whisper_model.hpp"

namespace {

using namespace tq_stt::local;
using tq_test::must;

/// Whisper's own program on the same files, with the same greedy decoding as ours.
std::vector<std::string> whisper_cli_transcripts(const std::filesystem::path& model,
                                                 const std::vector<std::filesystem::path>& wavs) {
  std::vector<std::string> arguments{"-m",       model.string(), "-l", "en",  "--no-prints", "--no-timestamps",
                                     "--no-gpu", "-bo",          "1",  "-bs", "1",           "-otxt"};
  for (const auto& wav : wavs) arguments.insert(arguments.end(), {"-f", wav.string()});
  const auto ran = must(tq_base::run_process({"whisper-cli", arguments}));
  if (!ran.status.success()) tq_test::abandon(ran.errors);
  return wavs | std::views::transform([](const auto& wav) {
           return std::string(tq_base::trim(must(tq_base::read_file(std::filesystem::path(wav).concat(".txt")))));
         }) |
         std::ranges::to<std::vector>();
}

class WrittenForms : public testing::TestWithParam<std::string_view> {};

TEST_P(WrittenForms, AreAllThatWhisperCliWritesWithTheSameWeights) {
  const auto trained = tq_test::trained_whisper_model(GetParam());
  if (!trained) GTEST_SKIP() << trained.error();
  // The file that a user's engine loads: the 8-bit copy where it pays here, made beside the model once.
  const auto models = std::make_shared<WhisperModelKeeper>();
  models->make_quantized_copy(*trained);
  models->wait_for_copies();
  const std::filesystem::path loaded = must(models->lease(*trained, false)).file();
  const EmbeddedWhisperProvider engine("written-forms", *trained, false, models);

  const tq_test::TempDir folder;
  std::vector<tq_test::SpokenTake> takes;
  std::vector<std::filesystem::path> wavs;
  for (const auto [index, sentence] : std::views::enumerate(tq_test::kDictationsWithWrittenForms)) {
    auto take = tq_test::spoken_take(index % 2 == 0 ? tq_test::Voice::Woman : tq_test::Voice::Man,
                                     std::format("{{0.3}} {} {{0.5}}", sentence));
    if (!take) GTEST_SKIP() << take.error();
    wavs.push_back(
        folder.write(std::format("{}.wav", index), must(tq_audio::codec::encode_wav_16khz_mono_i16(take->samples))));
    takes.push_back(std::move(*take));
  }
  const auto references = whisper_cli_transcripts(loaded, wavs);

  std::size_t errors = 0, reference_errors = 0, words = 0;
  for (const auto& [take, reference] : std::views::zip(takes, references)) {
    const std::string heard = must(engine.transcribe({take.samples, "en"}, {})).text;
    EXPECT_THAT(tq_test::written_forms_missing(reference, heard), testing::IsEmpty())
        << "we heard: " << heard << "\nwhisper-cli: " << reference;
    errors += tq_test::word_errors(take.text, heard);
    reference_errors += tq_test::word_errors(take.text, reference);
    words += tq_test::word_count(take.text);
  }
  RecordProperty("word_errors", std::format("{} of {} words; whisper-cli {}", errors, words, reference_errors));
  EXPECT_LE(100.0 * static_cast<double>(errors) / static_cast<double>(words),
            100.0 * static_cast<double>(reference_errors) / static_cast<double>(words) + 2)
      << errors << " word errors against whisper-cli's " << reference_errors << ", in " << words << " words";
}

// The marks allowed again also make the model's notes on sounds: none may reach the text.
TEST_P(WrittenForms, LeaveNoNoteOnRoomNoiseOnceSoundTagsAreDropped) {
  const auto trained = tq_test::trained_whisper_model(GetParam());
  if (!trained) GTEST_SKIP() << trained.error();
  const EmbeddedWhisperProvider engine("written-forms", *trained, false, std::make_shared<WhisperModelKeeper>());
  auto take = tq_test::spoken_take(tq_test::Voice::Man, "{0.3} Please send me the report by Friday.");
  if (!take) GTEST_SKIP() << take.error();
  for (const auto colour : {tq_test::NoiseColour::White, tq_test::NoiseColour::Pink}) {
    const auto noise = tq_test::room_noise(colour, 3, -45, /*seed=*/7);
    std::vector<float> speech_then_noise = take->samples;
    speech_then_noise.append_range(noise);
    for (const auto& samples : {noise, speech_then_noise}) {
      const std::string heard = must(engine.transcribe({samples, "en"}, {})).text;
      EXPECT_THAT(tq_stt::without_sound_tags(heard), testing::Not(testing::ContainsRegex(R"([][()*])"))) << heard;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, WrittenForms, testing::Values("openai/whisper-base", "openai/whisper-small"),
                         [](const auto& model) { return std::string(model.param.substr(model.param.find('-') + 1)); });

}  // namespace
