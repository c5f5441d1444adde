#include <gmock/gmock.h>

#include <format>
#include <ranges>
#include <regex>
#include <thread>

#include "tq_base/ascii.hpp"
#include "tq_base/log.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_e2e/installed_whisper.hpp"
#include "tq_e2e/spoken_scripts.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_e2e/whisper_cli_reference.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/spoken_take.hpp"

// Whole takes in a real voice through the whole program, each beside whisper.cpp's own program on the same file and
// weights: what a user dictates that the short recordings don't show.
namespace tq_e2e {
namespace {

using namespace std::chrono_literals;
using tq_test::SpokenTake;
using tq_test::Voice;

/// Lower case, without punctuation.
std::vector<std::string> plain_words(std::string_view text) {
  std::string plain;
  for (const char c : text)
    plain += tq_base::ascii::is_alphanumeric(c) || c == '\'' ? tq_base::ascii::to_lower(c) : ' ';
  std::vector<std::string> words;
  for (const auto word : tq_base::split_whitespace(plain)) words.emplace_back(word);
  return words;
}

std::size_t sentence_ends(std::string_view text) {
  const std::string copy(text);
  const std::regex end(R"([.?!]+(\s|$))");
  return static_cast<std::size_t>(std::distance(std::sregex_iterator(copy.begin(), copy.end(), end), {}));
}

double error_percent(const SpokenTake& take, std::string_view heard) {
  return 100.0 * static_cast<double>(tq_test::word_errors(take.text, heard)) /
         static_cast<double>(tq_test::word_count(take.text));
}

/// A pause that the script puts inside a sentence: the words on either side, or the word that it splits alone.
struct InnerPause {
  std::string before, after;
  bool inside_a_word() const { return after.empty(); }
};

std::vector<InnerPause> inner_pauses(std::string_view script) {
  std::vector<InnerPause> pauses;
  const std::regex pause(R"(\{[0-9.]+\})");
  const auto tokens = tq_base::split_whitespace(script);
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    const std::string token(tokens[index]);
    if (std::regex_search(token, pause) && !std::regex_match(token, pause)) {
      pauses.push_back({.before = plain_words(std::regex_replace(token, pause, "")).front()});
    } else if (std::regex_match(token, pause) && index > 0 && index + 1 < tokens.size() &&
               !std::string_view(".?!").contains(tokens[index - 1].back())) {
      pauses.push_back(
          {.before = plain_words(tokens[index - 1]).back(), .after = plain_words(tokens[index + 1]).front()});
    }
  }
  return pauses;
}

class SpokenTakes : public testing::Test, protected UserDesktop {
 protected:
  void SetUp() override {
    auto installed =
        install_trained_whisper_model("openai/whisper-base", "whisper-base", "Whisper Base (99+ Languages)");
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
  // The first sentence and the last, which a take that lost its start or its end would miss.
  EXPECT_THAT(heard, testing::AllOf(testing::HasSubstr("cold morning"), testing::HasSubstr("tears in her eyes")));
}

TEST_F(SpokenTakes, ASoftLastWordArrives) {
  const SpokenTake sentence = take(Voice::Man, soft_last_word());
  const std::string heard = dictated(sentence);
  const auto reference = whisper_cli_transcript(model, sentence.samples);
  EXPECT_EQ(plain_words(heard).back(), "denver") << "we wrote: " << heard << "\nwhisper-cli: " << reference.text;
}

TEST_F(SpokenTakes, PausesInsideSentencesSplitDoubleAndLoseNoWordAndEndNoSentence) {
  for (const auto& [take_number, voice] : {std::pair{0, Voice::Woman}, std::pair{1, Voice::Man}}) {
    const std::string script = paused_inside_sentences(take_number);
    const SpokenTake paused = take(voice, script);
    const std::string heard = dictated(paused);
    const auto reference = whisper_cli_transcript(model, paused.samples);
    SCOPED_TRACE(std::format("we wrote: {}\nwhisper-cli: {}", heard, reference.text));
    const auto words = plain_words(heard);
    std::string lower_heard;
    for (const char c : heard) lower_heard += tq_base::ascii::to_lower(c);
    for (const auto& pause : inner_pauses(script)) {
      if (pause.inside_a_word()) {
        EXPECT_EQ(std::ranges::count(words, pause.before), 1) << pause.before;
        continue;
      }
      // Side by side once, with no sentence's end between them.
      const std::regex seam(std::format(R"(\b{}\b([^a-z0-9']*)\b{}\b)", pause.before, pause.after));
      std::smatch found;
      EXPECT_TRUE(std::regex_search(lower_heard, found, seam)) << pause.before << " … " << pause.after;
      if (!found.empty()) {
        EXPECT_THAT(found[1].str(), testing::Not(testing::ContainsRegex("[.?!]"))) << found[0];
      }
      for (const auto& word : {pause.before, pause.after}) {
        EXPECT_THAT(words | std::views::adjacent<2>, testing::Not(testing::Contains(std::pair{word, word})))
            << word << " twice";
      }
    }
    EXPECT_EQ(sentence_ends(heard), sentence_ends(paused.text));
    EXPECT_LE(error_percent(paused, heard), error_percent(paused, reference.text) + 2);
  }
}

}  // namespace
}  // namespace tq_e2e
