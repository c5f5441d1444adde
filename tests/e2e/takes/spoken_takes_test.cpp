#include <gmock/gmock.h>

#include <format>
#include <ranges>
#include <thread>

#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_e2e/installed_whisper.hpp"
#include "tq_e2e/spoken_scripts.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_e2e/whisper_cli_reference.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/seam_faults.hpp"
#include "tq_test/spoken_take.hpp"
#include "tq_test/written_forms.hpp"

// Whole takes in a real voice through the whole program, each beside whisper.cpp's own program on the same file and
// weights: what a user dictates that the short recordings don't show.
namespace tq_e2e {
namespace {

using namespace std::chrono_literals;
using tq_test::SpokenTake;
using tq_test::Voice;

double error_percent(const SpokenTake& take, std::string_view heard) {
  return 100.0 * static_cast<double>(tq_test::word_errors(take.text, heard)) /
         static_cast<double>(tq_test::word_count(take.text));
}

struct WhisperModel {
  std::string_view repository, id, display_name;
};
constexpr WhisperModel kBase{"openai/whisper-base", "whisper-base", "Whisper Base (99+ Languages)"};
constexpr WhisperModel kSmall{"openai/whisper-small", "whisper-small", "Whisper Small (99+ Languages)"};

void PrintTo(const WhisperModel& whisper, std::ostream* out) { *out << whisper.id; }

class SpokenTakes : public testing::Test, protected UserDesktop {
 protected:
  void SetUp() override { start_with(kBase); }

  void start_with(const WhisperModel& whisper) {
    auto installed = install_trained_whisper_model(whisper.repository, whisper.id, whisper.display_name);
    if (!installed) GTEST_SKIP() << installed.error();
    model = *installed;
    app.emplace(std::vector<std::string>{"--autostart"});
    app->collect("tq://dictation-result");
    editor.emplace();
  }

  SpokenTake take(Voice voice, const std::string& script) {
    auto made = tq_test::spoken_take(voice, script);
    if (!made) tq_test::abandon(made.error());
    return std::move(*made);
  }

  /// What the editor gained from the take. Waits as long as a busy machine may need for a long take.
  std::string dictated(const SpokenTake& take) {
    const std::string before = editor->text();
    dictate({.samples = take.samples});
    const auto released = std::chrono::steady_clock::now();
    while (editor->text() == before && std::chrono::steady_clock::now() - released < 10min)
      std::this_thread::sleep_for(100ms);
    const tq_base::Json record = app->next_event("tq://dictation-result")["dictation"]["record"];
    const std::string text = editor->text().substr(before.size());
    tq_base::log::error("take",
                        std::format("{:.1f} s take heard as {}", take.seconds(), record["raw_transcript"].dump()));
    return std::string(tq_base::trim(text));
  }

  std::filesystem::path model;
  std::optional<DrivenApp> app;
  std::optional<tq_desktop_rig::TargetApp> editor;
};

TEST_F(SpokenTakes, FiveMinutesOfProseArriveWholeAndInOrder) {
  const SpokenTake prose = take(Voice::Woman, five_minutes_of_prose());
  const std::string heard = dictated(prose);
  const auto reference = whisper_cli_transcript(model, prose.samples);
  RecordProperty("word_errors", std::format("{:.1f} % against whisper-cli's {:.1f} %, {} words in {:.0f} s",
                                            error_percent(prose, heard), error_percent(prose, reference.text),
                                            tq_test::word_count(prose.text), prose.seconds()));
  EXPECT_LE(error_percent(prose, heard), error_percent(prose, reference.text) + 2)
      << "we wrote: " << heard << "\nwhisper-cli: " << reference.text;
  // A sentence lost at a seam costs only two points of the errors: no more words in a row are gone than Whisper's own.
  EXPECT_LE(tq_test::most_words_left_out_in_a_row(prose.text, heard),
            std::max<std::size_t>(4, tq_test::most_words_left_out_in_a_row(prose.text, reference.text)))
      << "we wrote: " << heard << "\nwhisper-cli: " << reference.text;
  // The first sentence and the last, which a take that lost its start or its end would miss.
  EXPECT_THAT(heard, testing::AllOf(testing::HasSubstr("cold morning"), testing::HasSubstr("tears in her eyes")));
}

TEST_F(SpokenTakes, ASoftLastWordArrives) {
  const SpokenTake sentence = take(Voice::Man, soft_last_word());
  const std::string heard = dictated(sentence);
  const auto reference = whisper_cli_transcript(model, sentence.samples);
  EXPECT_EQ(tq_test::plain_words(heard).back(), "denver")
      << "we wrote: " << heard << "\nwhisper-cli: " << reference.text;
}

class WrittenForms : public SpokenTakes, public testing::WithParamInterface<WhisperModel> {
 protected:
  void SetUp() override { start_with(GetParam()); }
};

// Dictated one after another into one field, as a user does: each keeps the forms of whisper-cli on the same file.
TEST_P(WrittenForms, ReachTheEditorAsWhisperCliWritesThemWithTheSameWeights) {
  std::size_t errors = 0, reference_errors = 0, words = 0;
  for (const auto [index, sentence] : std::views::enumerate(tq_test::kDictationsWithWrittenForms)) {
    const SpokenTake spoken =
        take(index % 2 == 0 ? Voice::Woman : Voice::Man, std::format("{{0.3}} {} {{0.5}}", sentence));
    const std::string heard = dictated(spoken);
    const auto reference = whisper_cli_transcript(model, spoken.samples);
    EXPECT_THAT(tq_test::written_forms_missing(reference.text, heard), testing::IsEmpty())
        << "we wrote: " << heard << "\nwhisper-cli: " << reference.text;
    errors += tq_test::word_errors(spoken.text, heard);
    reference_errors += tq_test::word_errors(spoken.text, reference.text);
    words += tq_test::word_count(spoken.text);
  }
  const auto percent = [&](std::size_t part) { return 100.0 * static_cast<double>(part) / static_cast<double>(words); };
  RecordProperty("word_errors", std::format("{} of {} words; whisper-cli {}", errors, words, reference_errors));
  EXPECT_LE(percent(errors), percent(reference_errors) + 2);
}

INSTANTIATE_TEST_SUITE_P(Models, WrittenForms, testing::Values(kBase, kSmall), [](const auto& whisper) {
  return std::string(whisper.param.id.substr(whisper.param.id.find('-') + 1));
});

}  // namespace
}  // namespace tq_e2e
