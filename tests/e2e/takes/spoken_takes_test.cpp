#include <gmock/gmock.h>

#include <algorithm>
#include <format>
#include <iterator>
#include <ranges>
#include <regex>
#include <set>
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
#include "tq_test/written_forms.hpp"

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

double error_percent(const SpokenTake& take, std::string_view heard) {
  return 100.0 * static_cast<double>(tq_test::word_errors(take.text, heard)) /
         static_cast<double>(tq_test::word_count(take.text));
}

/// Two words that the script puts side by side, with what stands between them: a pause inside the sentence, or a
/// sentence's end. A pause inside a word leaves the word alone, with nothing after it.
struct Seam {
  std::string before, after;
  bool ends_a_sentence = false;
};

std::vector<Seam> seams(std::string_view script) {
  std::vector<Seam> found;
  const std::regex pause(R"(\{[0-9.]+\})");
  const auto tokens = tq_base::split_whitespace(script);
  for (std::size_t index = 0; index + 1 < tokens.size(); ++index) {
    const std::string token(tokens[index]);
    if (std::regex_search(token, pause) && !std::regex_match(token, pause)) {
      found.push_back({.before = plain_words(std::regex_replace(token, pause, "")).front()});
    } else if (std::regex_match(token, pause) && index > 0) {
      found.push_back({.before = plain_words(tokens[index - 1]).back(),
                       .after = plain_words(tokens[index + 1]).front(),
                       .ends_a_sentence = std::string_view(".?!").contains(tokens[index - 1].back())});
    }
  }
  return found;
}

std::string lowered(std::string_view text) {
  std::string lower;
  for (const char c : text) lower += tq_base::ascii::to_lower(c);
  return lower;
}

/// What a transcript did wrong at the script's seams: a word split or doubled, two words parted or lost, a sentence
/// ended where the speaker only paused, or a sentence's end lost; and a sentence ended anywhere else inside one.
std::set<std::string> seam_faults(std::string_view script, std::string_view said, std::string_view heard) {
  std::set<std::string> faults;
  const auto words = plain_words(heard);
  const std::string lower = lowered(heard), said_lower = lowered(said);
  const std::regex sentence_end(R"(([a-z0-9']+)[^a-z0-9'\s]*[.?!…]+\S*\s+([a-z0-9']+))");
  for (auto end = std::sregex_iterator(lower.begin(), lower.end(), sentence_end); end != std::sregex_iterator();
       ++end) {
    const std::regex in_said(std::format(R"(\b{}\b([^a-z0-9']*)\b{}\b)", (*end)[1].str(), (*end)[2].str()));
    std::smatch found;
    if (std::regex_search(said_lower, found, in_said) && found[1].str().find_first_of(".?!") == std::string::npos)
      faults.insert(std::format("{} ends a sentence before {}", (*end)[1].str(), (*end)[2].str()));
  }
  for (const auto& seam : seams(script)) {
    if (seam.after.empty()) {
      if (std::ranges::count(words, seam.before) != 1) faults.insert(std::format("{} split or lost", seam.before));
      continue;
    }
    const std::regex pair(std::format(R"(\b{}\b([^a-z0-9']*)\b{}\b)", seam.before, seam.after));
    std::smatch found;
    if (!std::regex_search(lower, found, pair)) {
      // A sentence's end heard otherwise is a matter for the word errors.
      if (!seam.ends_a_sentence) faults.insert(std::format("\"{} {}\" parted or lost", seam.before, seam.after));
      continue;
    }
    const bool ended = found[1].str().find_first_of(".?!") != std::string::npos;
    if (ended != seam.ends_a_sentence) {
      faults.insert(
          std::format("{} {} {}", seam.before, ended ? "ends a sentence before" : "runs on into", seam.after));
    }
    for (const auto& word : {seam.before, seam.after}) {
      if (std::ranges::contains(words | std::views::adjacent<2>, std::tuple{word, word}))
        faults.insert(std::format("{} doubled", word));
    }
  }
  return faults;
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

// The clean-up after the engine keeps them too.
TEST_F(SpokenTakes, WrittenFormsReachTheEditorAsWhisperCliWritesThem) {
  for (const std::string_view sentence :
       {"Let's meet at three thirty tomorrow afternoon.",
        "Please write to nora dot berg at example dot com before Friday.", "She said, \"Not yet,\" and left.",
        "Sales grew by fifteen percent last year."}) {
    const SpokenTake spoken = take(Voice::Woman, std::format("{{0.3}} {} {{0.5}}", sentence));
    const std::string heard = dictated(spoken);
    const auto reference = whisper_cli_transcript(model, spoken.samples);
    EXPECT_THAT(tq_test::written_forms_missing(reference.text, heard), testing::IsEmpty())
        << "we wrote: " << heard << "\nwhisper-cli: " << reference.text;
  }
}

TEST_F(SpokenTakes, PausesInsideSentencesSplitDoubleAndLoseNoWordAndEndNoSentence) {
  for (const auto& [take_number, voice] : {std::pair{0, Voice::Woman}, std::pair{1, Voice::Man}}) {
    const std::string script = paused_inside_sentences(take_number);
    const SpokenTake paused = take(voice, script);
    const std::string heard = dictated(paused);
    const auto reference = whisper_cli_transcript(model, paused.samples);
    // Only where the weights themselves can get it right: whisper-cli's faults on the same file are the model's.
    std::set<std::string> ours_alone;
    std::ranges::set_difference(seam_faults(script, paused.text, heard),
                                seam_faults(script, paused.text, reference.text),
                                std::inserter(ours_alone, ours_alone.end()));
    EXPECT_THAT(ours_alone, testing::IsEmpty()) << "we wrote: " << heard << "\nwhisper-cli: " << reference.text;
    EXPECT_LE(error_percent(paused, heard), error_percent(paused, reference.text) + 2);
    RecordProperty(std::format("take_{}", take_number),
                   std::format("{:.1f} % word errors against whisper-cli's {:.1f} %; seam faults {} against its {}",
                               error_percent(paused, heard), error_percent(paused, reference.text),
                               seam_faults(script, paused.text, heard).size(),
                               seam_faults(script, paused.text, reference.text).size()));
  }
}

}  // namespace
}  // namespace tq_e2e
