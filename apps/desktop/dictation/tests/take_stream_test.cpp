#include "dictation/take_stream.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <future>
#include <latch>
#include <thread>

#include "dictation/joining.hpp"
#include "tq_audio/samples.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"
#include "tq_test/seam_faults.hpp"

namespace tq_desktop {
namespace {

using testing::HasSubstr;
using tq_test::eventually;
using tq_test::must;
using namespace std::chrono_literals;

constexpr std::size_t kWordSamples = 4'000;
constexpr std::size_t kBetweenWords = 800;
constexpr std::size_t kPause = 8'000;
constexpr float kLevelStep = 0.0004f;
/// A soft word is 40 dB below the rest.
constexpr float kSoftness = 100;

/// A take whose sound spells its words: each word sounds at a level of its own, with quiet between words.
struct Script {
  std::vector<std::string> words;
  tq_audio::Samples sound;

  float next_level() const { return 0.1f + kLevelStep * static_cast<float>(words.size()); }

  void say(std::string_view sentence, std::size_t pause_after = kPause) {
    for (const std::string_view word : tq_base::split_whitespace(sentence)) {
      sound.insert(sound.end(), kWordSamples, next_level());
      sound.insert(sound.end(), kBetweenWords, 0.0f);
      words.emplace_back(word);
    }
    sound.insert(sound.end(), pause_after - kBetweenWords, 0.0f);
  }
  /// As in "un - believable".
  void say_with_a_pause_inside(std::string_view word) {
    sound.insert(sound.end(), kWordSamples / 2, next_level());
    sound.insert(sound.end(), kPause, 0.0f);
    sound.insert(sound.end(), kWordSamples / 2, next_level());
    sound.insert(sound.end(), kBetweenWords, 0.0f);
    words.emplace_back(word);
  }
  /// A cough or a chair: nothing that the engine writes.
  void make_noise(int sounds) {
    while (sounds-- > 0) {
      sound.insert(sound.end(), kWordSamples, next_level());
      sound.insert(sound.end(), kBetweenWords, 0.0f);
      words.emplace_back();
    }
    sound.insert(sound.end(), kPause, 0.0f);
  }
  void say_softly(std::string_view word) {
    sound.insert(sound.end(), kWordSamples, next_level() / kSoftness);
    sound.insert(sound.end(), kBetweenWords, 0.0f);
    words.emplace_back(word);
  }

  std::string text() const {
    std::string all;
    for (const auto& word : words) {
      if (!word.empty()) all += (all.empty() ? "" : " ") + word;
    }
    return all;
  }
};

/// Hears a stretch of a script as Whisper does on its own: each word whose sound it has whole, the start of a word cut
/// short, a capital after the end of what it was told was said before, and a stop at the end.
class WhisperLike {
 public:
  explicit WhisperLike(const Script& script) : script_(script) {}

  TakeStream::Transcribe transcribe() {
    return [this](const TakeStream::Stretch& stretch,
                  const std::stop_token& stop) -> CommandResult<TakeStream::Transcript> {
      const std::span<const float> speech = stretch.speech;
      const std::string_view before = stretch.said_before;
      heard.lock()->push_back(speech.size());
      told_before.lock()->emplace_back(before);
      if (auto failure = fails.copy(); !failure.empty()) return refuse(failure);
      if (takes_per_second_heard > 0us && !takes(speech, stop)) return refuse("stopped");
      const bool runs_on = (!runs_on_only_after_a_prompt || !before.empty()) &&
                           (!runs_on_only_without_a_prompt || before.empty()) &&
                           (!runs_on_only_inside_a_sentence || (!before.empty() && !ends_a_sentence(before)));
      return TakeStream::Transcript{"engine", {.text = hear(speech, before, runs_on)}};
    };
  }

  std::size_t calls() const { return heard.lock()->size(); }
  std::size_t longest_heard() const { return std::ranges::max(heard.copy()); }

  tq_base::Guarded<std::vector<std::size_t>> heard;
  /// What each run was told was said before it: nothing for a run from the take's start.
  tq_base::Guarded<std::vector<std::string>> told_before;
  tq_base::Guarded<std::string> fails;
  bool guesses_cut_words = false;
  /// Leaves out the words of a sentence that the stretch ends before its end.
  bool drops_unfinished_sentence = false;
  /// Leaves out the stop after this word where it hears on past it, and goes on in lower case: in every run, or only
  /// where it was told what was said before, as Whisper's prompt may tip it.
  std::string runs_on_after;
  bool runs_on_only_after_a_prompt = false;
  /// Or only where told no prompt.
  bool runs_on_only_without_a_prompt = false;
  /// Or only where told a prompt that ends inside a sentence, as Whisper mostly does.
  bool runs_on_only_inside_a_sentence = false;
  /// Runs on past that word only where it heard this many words before it, as Whisper's choice goes with where its
  /// hearing starts.
  std::size_t runs_on_past_words = 0;
  /// Or only where it heard fewer than this many words before it, as Whisper does more often from a sentence's start.
  std::size_t runs_on_short_of_words = 0;
  /// Writes a comma where it runs on, as Whisper now and then does.
  bool runs_on_with_a_comma = false;
  /// Told a prompt, where it hears fewer than seven words after this word, it runs on past it and puts the stop three
  /// words later, as Whisper now and then does near the end of what it hears; only where its hearing begins with
  /// `moves_stop_from`, where that is set.
  std::string moves_stop_after, moves_stop_from;
  /// Begins in lower case where told a prompt that ends no sentence, as Whisper mostly does.
  bool goes_on_from_its_prompt = false;
  /// Told a prompt that ends with this word, leaves out the first sentence that it hears, as Whisper now and then does.
  std::string leaves_out_after;
  /// Told a prompt that ends with this word, hears each word that ends a sentence otherwise.
  std::string mishears_after;
  /// As the platform's recogniser: words in lower case, and no marks.
  bool writes_marks = true;
  /// Where its stretch ends in the gap between two words, it guesses how the phrase goes on.
  bool guesses_past_a_gap = false;
  /// How long it takes for each second that it hears, unless stopped.
  std::chrono::microseconds takes_per_second_heard{0};

 private:
  /// Whether it took its time unstopped.
  bool takes(std::span<const float> speech, const std::stop_token& stop) const {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    const auto seconds = static_cast<double>(speech.size()) / 16'000.0;
    never.wait_for(lock, stop, takes_per_second_heard * seconds, [] { return false; });
    return !stop.stop_requested();
  }

  std::string hear(std::span<const float> speech, std::string_view before, bool runs_on) const {
    std::vector<std::string> words;
    for (std::size_t start = 0; start < speech.size();) {
      if (speech[start] == 0) {
        ++start;
        continue;
      }
      const float level = speech[start];
      std::size_t sounded = 0, end = start;
      // The halves of a word with a pause inside are one word to a hearing that has both.
      for (std::size_t at = start; at < speech.size() && (speech[at] == level || speech[at] == 0); ++at) {
        if (speech[at] == level) sounded++, end = at + 1;
      }
      const float loud = level < 0.05f ? level * kSoftness : level;
      std::string word = script_.words.at(static_cast<std::size_t>(std::lround((loud - 0.1f) / kLevelStep)));
      if (sounded < kWordSamples) {
        const bool is_last = std::ranges::all_of(speech.subspan(end), [](float sample) { return sample == 0; });
        // Cut at the end, it is heard as its start, or guessed whole; cut at the start, as its end.
        if (!is_last) {
          word.erase(0, word.size() / 2);
        } else if (!guesses_cut_words) {
          word.resize(word.size() / 2);
        }
      }
      if (!word.empty()) words.push_back(std::move(word));
      start = end;
    }
    const auto last_sound = std::ranges::find_last_if(speech, [](float sample) { return sample != 0; });
    const auto quiet_at_end = static_cast<std::size_t>(speech.end() - last_sound.begin()) - 1;
    if (guesses_past_a_gap && !words.empty() && quiet_at_end > 0 && quiet_at_end < kPause / 2) {
      words.emplace_back("guessed");
    }
    if (!leaves_out_after.empty() && tq_base::trim(before).ends_with(leaves_out_after)) {
      const auto first_end = std::ranges::find_if(words, [](const auto& word) { return ends_a_sentence(word); });
      words.erase(words.begin(), first_end == words.end() ? first_end : std::next(first_end));
    }
    if (!mishears_after.empty() && tq_base::trim(before).ends_with(mishears_after)) {
      for (auto& word : words) {
        if (ends_a_sentence(word)) word.insert(0, "mis");
      }
    }
    if (drops_unfinished_sentence) {
      const auto finished = std::ranges::find_last_if(words, [](const auto& word) { return ends_a_sentence(word); });
      if (!finished.empty()) words.erase(std::next(finished.begin()), words.end());
    }
    for (std::size_t index = runs_on_past_words; index + 1 < words.size(); ++index) {
      if (!runs_on || runs_on_after.empty() || words[index] != runs_on_after) continue;
      if (runs_on_short_of_words > 0 && index >= runs_on_short_of_words) continue;
      if (runs_on_with_a_comma)
        words[index].back() = ',';
      else
        words[index].pop_back();
      words[index + 1][0] = static_cast<char>(std::tolower(words[index + 1][0]));
    }
    for (std::size_t index = 0; index + 4 < words.size(); ++index) {
      if (moves_stop_after.empty() || before.empty() || words[index] != moves_stop_after || index + 7 < words.size() ||
          (!moves_stop_from.empty() && words.front() != moves_stop_from)) {
        continue;
      }
      words[index].pop_back();
      words[index + 1][0] = static_cast<char>(std::tolower(words[index + 1][0]));
      words[index + 3] += ".";
      words[index + 4][0] = static_cast<char>(std::toupper(words[index + 4][0]));
    }
    if (words.empty()) return "";
    if (ends_a_sentence(before)) words.front()[0] = static_cast<char>(std::toupper(words.front()[0]));
    if (goes_on_from_its_prompt && !before.empty() && !ends_a_sentence(before))
      words.front()[0] = static_cast<char>(std::tolower(words.front()[0]));
    if (!ends_a_sentence(words.back())) words.back() += ".";
    if (!writes_marks) {
      for (auto& word : words) word = tq_base::to_lowercase(core_of(word));
    }
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
  }

  const Script& script_;
};

constexpr TakeStreamSizes kSizes{.window = 32'000, .most_unsettled = 160'000};
/// Windows long enough that a stretch before a seam can hold a sentence or two.
constexpr TakeStreamSizes kLongerSizes{.window = 3 * kSizes.window, .most_unsettled = kSizes.most_unsettled};

/// A script heard with windows of two seconds, fed as a microphone does: each pause once the one before was heard.
struct StreamRig {
  explicit StreamRig(TakeStreamSizes sizes = kSizes)
      : stream{engine.transcribe(), std::make_shared<std::atomic<int>>(0), sizes} {}

  /// Hands on the script's sound up to its end, with a pause heard at each pause in it.
  void play_up_to_the_end() {
    const std::span<const float> sound(script.sound);
    for (std::size_t quiet = 0; played < sound.size(); ++played) {
      quiet = sound[played] == 0 ? quiet + 1 : 0;
      if (quiet != kPause / 2) continue;
      stream.append(sound.subspan(handed_on, played + 1 - handed_on));
      handed_on = played + 1;
      const std::size_t calls = engine.calls();
      stream.heard_pause();
      ASSERT_TRUE(eventually([&] { return engine.calls() > calls && !stream.is_running(); }));
    }
    stream.append(sound.subspan(handed_on));
    handed_on = sound.size();
  }

  /// Hands on the script's sound as a microphone does, `lasts` for each second of it, whether the runs keep up or not.
  void play_as_spoken(std::chrono::microseconds lasts) {
    const std::span<const float> sound(script.sound);
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t quiet = 0; played < sound.size(); ++played) {
      quiet = sound[played] == 0 ? quiet + 1 : 0;
      if (quiet != kPause / 2) continue;
      std::this_thread::sleep_until(started + lasts * (static_cast<double>(played) / 16'000.0));
      stream.append(sound.subspan(handed_on, played + 1 - handed_on));
      handed_on = played + 1;
      stream.heard_pause();
    }
    stream.append(sound.subspan(handed_on));
    handed_on = sound.size();
  }

  Script script;
  WhisperLike engine{script};
  TakeStream stream;
  std::size_t played = 0, handed_on = 0;
};

class StreamTest : public testing::Test, protected StreamRig {};

TEST_F(StreamTest, ATakeOfTenMinutesKeepsEveryWordInOrderAtTheSameCostPerPause) {
  for (int sentence = 0; script.sound.size() < 600 * 16'000; ++sentence) {
    script.say(std::format("The report number {} was late", sentence), kPause * 2);
    script.say("and then we", kPause);
    script.say("sent it on.", kPause * 3);
  }
  play_up_to_the_end();
  EXPECT_EQ(must(stream.finish()).text, script.text());
  EXPECT_LE(engine.longest_heard(), 3 * kSizes.window);
}

// Each stretch heard twice would leave such an engine further behind at every run, until the oldest speech went
// unheard.
TEST(TakeStream, AnEngineThatHearsLittleFasterThanTheSpeechFallsNoFurtherBehindAndLosesNoWord) {
  // As far behind as the program lets Whisper fall, in windows.
  StreamRig rig({.window = kSizes.window, .most_unsettled = 15 * kSizes.window});
  for (int sentence = 0; rig.script.sound.size() < 120 * 16'000; ++sentence) {
    rig.script.say(std::format("The report number {} was late", sentence), kPause * 2);
    rig.script.say("and then we", kPause);
    rig.script.say("sent it on.", kPause * 3);
  }
  // Long enough that a busy processor's late turns don't count.
  const auto speech_second = 40ms;
  rig.engine.takes_per_second_heard = speech_second * 2 / 3;
  rig.play_as_spoken(speech_second);
  const auto heard = must(rig.stream.finish());
  EXPECT_EQ(heard.cut_short, std::nullopt);
  EXPECT_EQ(heard.text, rig.script.text());
}

TEST_F(StreamTest, SeamsAreOnlyWhereTwoHearingsAgree) {
  struct Case {
    std::string_view what;
    std::function<void(Script&)> say;
    bool guesses_cut_words = false;
    bool drops_unfinished_sentence = false;
    std::string runs_on_after;
  };
  const auto pause_inside_a_word = [](Script& said) {
    said.say("It was simply", kBetweenWords);
    said.say_with_a_pause_inside("unbelievable");
    said.say("said the old woman at the gate", kPause);
    said.say("and she left.", kPause);
  };
  const Case cases[] = {
      {"a pause inside a sentence",
       [](Script& said) {
         said.say("I told them that the keys", kPause);
         said.say("were on the table by the door", kPause);
         said.say("but nobody had looked there.", kPause);
       }},
      {"a pause inside a word", pause_inside_a_word},
      {"a pause inside a word that the hearing before it guessed whole", pause_inside_a_word, true},
      {"a pause inside a sentence whose start the hearing that ended there left out",
       [](Script& said) {
         said.say("The bread came from the bakery.", kPause);
         said.say("They will need the", kPause);
         said.say("keys before the meeting.", kPause);
       },
       false, true},
      {"a sentence's end that the hearing across it ran on past",
       [](Script& said) {
         said.say("The fishermen had caught so much that the boat sat low.", kPause);
         said.say("We will have to be more careful next time.", kPause);
         said.say("Her grandson laughed and carried the basket.", kPause);
         said.say("At the top he sat down.", kPause);
       },
       false, false, "time."},
      {"sentences that begin with the words that ended the one before",
       [](Script& said) {
         said.say("She had already spoken to the fishermen.", kPause);
         said.say("The fishermen had promised to help.", kPause);
         said.say("The bank had agreed to lend the money.", kPause);
         said.say("The money came in the spring.", kPause);
       }},
  };
  for (const Case& test : cases) {
    StreamRig rig;
    rig.engine.guesses_cut_words = test.guesses_cut_words;
    rig.engine.drops_unfinished_sentence = test.drops_unfinished_sentence;
    rig.engine.runs_on_after = test.runs_on_after;
    // Long enough for seams: the same words twice over.
    test.say(rig.script);
    test.say(rig.script);
    rig.play_up_to_the_end();
    EXPECT_EQ(must(rig.stream.finish()).text, rig.script.text()) << test.what;
  }
}

// Whisper writes a phone number said with pauses in it as "555-123-4567" only where it hears the whole number.
TEST_F(StreamTest, ASentenceEndThatTheHearingAcrossTheSeamHadOutlivesARunFromTheSeamThatRanOnPastIt) {
  script.say("Well,", kPause);
  script.say("we agreed", kPause);
  // Heard first by a run across the seam after "agreed", then by runs from that seam.
  script.say("to be careful next time. Her grandson laughed and carried", kPause);
  script.say("the basket up the hill.", kPause);
  engine.runs_on_after = "time.";
  engine.runs_on_only_after_a_prompt = true;
  play_up_to_the_end();
  EXPECT_EQ(must(stream.finish()).text, script.text());
}

// Where every hearing from the settled point runs two sentences together at a pause, with a comma or without, a
// hearing from just before the seam still has the stop: at a seam while the take goes on, where the run from the seam
// goes on from its prompt in lower case, and at the release's last seam, which no run after it comes to check.
TEST(TakeStream, ASentenceEndThatOnlyAHearingFromJustBeforeTheSeamHadIsKept) {
  const struct {
    std::string_view where;
    void (*set_up)(StreamRig&);
  } cases[] = {
      {"while the take goes on",
       [](StreamRig& rig) {
         for (int twice = 0; twice < 2; ++twice) {
           rig.script.say("The fishermen had caught so much that the boat sat low.", kPause);
           rig.script.say("We will have to be more careful with the nets next time.", kPause);
           rig.script.say("Her grandson laughed and carried the basket.", kPause);
           rig.script.say("At the top he sat down.", kPause);
         }
         rig.engine.runs_on_past_words = 6;
         rig.engine.goes_on_from_its_prompt = true;
       }},
      {"at the release",
       [](StreamRig& rig) {
         rig.script.say("The fishermen had caught so much that the boat sat low.", kPause);
         rig.script.say("Her grandson laughed and carried the basket up the hill.", kPause);
         rig.script.say("Be careful next time.", kPause);
         rig.script.say("Then go.", kPause);
         rig.engine.runs_on_only_after_a_prompt = true;
       }},
  };
  for (const auto& [where, set_up] : cases) {
    for (const bool with_a_comma : {false, true}) {
      StreamRig rig;
      set_up(rig);
      rig.engine.runs_on_after = "time.";
      rig.engine.runs_on_with_a_comma = with_a_comma;
      rig.play_up_to_the_end();
      EXPECT_EQ(must(rig.stream.finish()).text, rig.script.text()) << where << (with_a_comma ? ", with a comma" : "");
    }
  }
}

// Where every hearing without a prompt runs two sentences together, from the take's start and from just before the
// seam, the hearing of the stretch before the seam again, told the text before it, has the stop.
TEST(TakeStream, ASentenceEndThatAHearingOfTheLastStretchAgainHadAcrossTheSeamIsKept) {
  StreamRig rig(kLongerSizes);
  rig.script.say("The fishermen had caught so much that the boat sat low.", kPause);
  rig.script.say(
      "Her grandson laughed and carried the heaviest basket of fish all the way up the steep road to the hill.",
      kPause);
  rig.script.say("At the", kPause);
  rig.script.say("top he sat down.", kPause);
  rig.script.say("They will need the keys.", kPause);
  rig.engine.runs_on_after = "hill.";
  rig.engine.runs_on_only_without_a_prompt = true;
  rig.play_up_to_the_end();
  EXPECT_EQ(must(rig.stream.finish()).text, rig.script.text());
}

// Told a prompt that ends inside a sentence, Whisper mostly runs on past that sentence's end. Here the stop falls
// where no seam can go, as the stretch before it is too short, and where no hearing from the settled point has it
// between two words.
TEST(TakeStream, NoSeamGoesInsideASentenceWhereTheStretchIsShort) {
  StreamRig rig(kLongerSizes);
  for (int twice = 0; twice < 2; ++twice) {
    rig.script.say("The fishermen had caught so much that the boat sat low in the water.", kPause);
    rig.script.say("Her grandson laughed and carried the basket up", kPause);
    rig.script.say("the hill.", kPause);
    rig.script.say("At the top he sat down.", kPause);
    rig.script.say("They will need the keys.", kPause);
  }
  rig.engine.runs_on_after = "hill.";
  rig.engine.runs_on_only_inside_a_sentence = true;
  rig.play_up_to_the_end();
  EXPECT_EQ(must(rig.stream.finish()).text, rig.script.text());
}

// A sentence that ends a few words after a seam keeps its stop where the stretch before the seam is heard again first.
TEST(TakeStream, ASentenceEndJustAfterASeamIsHeardWithTheStretchBeforeIt) {
  StreamRig rig(kLongerSizes);
  for (int thrice = 0; thrice < 3; ++thrice) {
    rig.script.say("The fishermen had caught so much that the boat sat low.", kPause);
    rig.script.say("We will", kPause);
    rig.script.say("be careful.", kBetweenWords);
    rig.script.say("Her grandson laughed and carried the basket.", kPause);
  }
  rig.engine.runs_on_after = "careful.";
  rig.engine.runs_on_short_of_words = 6;
  rig.play_up_to_the_end();
  EXPECT_EQ(must(rig.stream.finish()).text, rig.script.text());
}

// A hearing that ran on over a sentence's end and put its stop a few words later lends that stop to no other: a run
// from the seam, or one that heard the stretch before the seam again, whose stop there settled.
TEST(TakeStream, AStopThatAHearingMovedCountsForNoOther) {
  struct Case {
    /// Where the hearings that move the stop begin.
    std::string_view from;
    /// With a pause after "At the", the run just after the seam at "hill." hears the stretch before it again.
    bool pauses_in_the_next_sentence;
  };
  for (const auto& [from, pauses] : {Case{"", false}, Case{"Her", true}}) {
    StreamRig rig(kLongerSizes);
    for (int thrice = 0; thrice < 3; ++thrice) {
      rig.script.say("The fishermen had caught so much that the boat sat low.", kPause);
      rig.script.say("Her grandson laughed and carried the basket up the hill.", kPause);
      if (pauses) {
        rig.script.say("At the", kPause);
        rig.script.say("top he sat down.", kPause);
      } else {
        rig.script.say("At the top he sat down.", kPause);
      }
      rig.script.say("They will need the keys.", kPause);
    }
    rig.engine.moves_stop_after = "hill.";
    rig.engine.moves_stop_from = from;
    rig.play_up_to_the_end();
    EXPECT_EQ(must(rig.stream.finish()).text, rig.script.text()) << from;
  }
}

// What follows a stretch that a run heard otherwise than it settled is heard from the seam: it can't be told apart.
TEST(TakeStream, ARunThatHeardTheLastStretchOtherwiseIsHeardAgainWithoutIt) {
  StreamRig rig(kLongerSizes);
  for (int thrice = 0; thrice < 3; ++thrice) {
    rig.script.say("The fishermen had caught so much that the boat sat low.", kPause);
    rig.script.say("We will have to be more careful next time.", kPause);
  }
  rig.engine.mishears_after = "low.";
  rig.play_up_to_the_end();
  EXPECT_EQ(must(rig.stream.finish()).text, rig.script.text());
  EXPECT_THAT(rig.engine.told_before.copy(), testing::Contains(testing::EndsWith("low.")));
}

TEST_F(StreamTest, WhatARunFromTheSeamLeftOutAfterItsPromptIsHeardAgainWithoutIt) {
  for (int twice = 0; twice < 2; ++twice) {
    script.say("They put it to a vote at the next meeting.", kPause);
    script.say("The meeting took place in the school hall.", kPause);
    script.say("The teacher spoke for an hour.", kPause);
  }
  engine.leaves_out_after = "meeting.";
  play_up_to_the_end();
  EXPECT_EQ(must(stream.finish()).text, script.text());
}

TEST_F(StreamTest, WhatTheTailLeftOutAfterItsPromptIsHeardAgainWithoutIt) {
  script.say("The council met on Monday and talked for a long time.", kPause);
  script.say("They put it to a vote at the next meeting.", kPause);
  script.say("The meeting took place", kPause);
  engine.leaves_out_after = "meeting.";
  play_up_to_the_end();
  // Released before a pause was heard after it: only the tail hears it.
  script.say("in the school hall.", kPause);
  stream.append(std::span<const float>(script.sound).subspan(handed_on));
  EXPECT_EQ(must(stream.finish()).text, script.text());
}

TEST_F(StreamTest, NoSeamIsHeardAgainForAnEngineThatWritesNoSentenceEnds) {
  for (int twice = 0; twice < 2; ++twice) {
    script.say("the fishermen had caught so much that the boat sat low", kPause);
    script.say("we will have to be more careful with the nets next time", kPause);
  }
  engine.writes_marks = false;
  play_up_to_the_end();
  EXPECT_EQ(must(stream.finish()).text, script.text());
  // Each run but those from the take's start is told what was said before it.
  const auto told = engine.told_before.copy();
  const auto first_told = std::ranges::find_if(told, [](const auto& before) { return !before.empty(); });
  ASSERT_NE(first_told, told.end());
  EXPECT_THAT(std::vector(first_told, told.end()), testing::Each(testing::Not(testing::IsEmpty())));
}

TEST_F(StreamTest, ATakeShorterThanAWindowIsHeardWholeAtEachPause) {
  // Pauses just long enough to be heard, so that three fit in a window.
  for (const std::string_view said : {"Call", "me", "now."}) script.say(said, kPause / 2 + kBetweenWords);
  ASSERT_LT(script.sound.size(), kSizes.window);
  play_up_to_the_end();
  EXPECT_EQ(must(stream.finish()).text, script.text());
  EXPECT_GE(engine.calls(), 3U);
  EXPECT_THAT(engine.told_before.copy(), testing::Each(testing::IsEmpty()));
}

TEST_F(StreamTest, AVoicelessWindowLeavesTheStreamGoing) {
  script.make_noise(8);
  for (int sentence = 0; sentence < 8; ++sentence) script.say(std::format("Sentence {} is here.", sentence));
  play_up_to_the_end();
  ASSERT_GE(engine.heard.copy().front(), kSizes.window);
  const std::size_t calls = engine.calls();
  EXPECT_EQ(must(stream.finish()).text, script.text());
  EXPECT_LE(engine.calls(), calls + 1);
  EXPECT_LE(engine.heard.copy().back(), 2 * kSizes.window);
}

TEST_F(StreamTest, TheSoftLastWordIsHeard) {
  script.say("The new office will open next month in");
  script.say_softly("Denver.");
  play_up_to_the_end();
  EXPECT_EQ(must(stream.finish()).text, script.text());
}

TEST_F(StreamTest, AfterALongStretchThatNoRunAgreedWithTheReleaseHearsOnlyWhatFollowedTheLatestRun) {
  // Over two windows without a pause: one run hears it all, and none after it, and more than four at the release.
  script.say("The report that we sent on the first day of the month was read by nobody at all.");
  play_up_to_the_end();
  ASSERT_GT(script.sound.size(), 2 * kSizes.window);
  const std::size_t heard_up_to = script.sound.size();
  script.say("Then the rest of it came along with more of the same.", kBetweenWords);
  play_up_to_the_end();
  ASSERT_GT(script.sound.size(), 4 * kSizes.window);

  EXPECT_EQ(must(stream.finish()).text, script.text());
  EXPECT_LE(engine.heard.copy().back(), script.sound.size() - heard_up_to + kPause / 2);
}

// The pause watch hands on the take at the gap before a consonant too.
TEST_F(StreamTest, TheReleaseFollowsOnlyAHearingThatEndedInAPause) {
  engine.guesses_past_a_gap = true;
  script.say(
      "The report that we sent on the first day of the month was read by nobody at all, and it went back to "
      "the shelf where it stayed for a year.");
  // After "stayed", far enough behind for a seam that no run heard across.
  const std::size_t gap = 28 * (kWordSamples + kBetweenWords);
  ASSERT_GT(gap, 4 * kSizes.window);
  stream.append(std::span(script.sound).first(gap));
  stream.heard_pause();
  ASSERT_TRUE(eventually([&] { return engine.calls() == 1 && !stream.is_running(); }));
  stream.append(std::span(script.sound).subspan(gap));
  EXPECT_EQ(must(stream.finish()).text, script.text());
}

TEST_F(StreamTest, AFailedTailKeepsWhatWasSettledAndSaysWhatWasLost) {
  for (int sentence = 0; sentence < 12; ++sentence) script.say(std::format("Sentence {} is here.", sentence));
  play_up_to_the_end();
  script.say("and the last one", kBetweenWords);
  play_up_to_the_end();
  engine.fails.replace("the engine stopped");

  const auto heard = must(stream.finish());
  EXPECT_THAT(heard.text, testing::StartsWith("Sentence 0 is here. Sentence 1 is here."));
  EXPECT_THAT(heard.text, testing::EndsWith("Sentence 11 is here."));
  EXPECT_THAT(heard.cut_short, testing::Optional(HasSubstr("the engine stopped")));
}

TEST_F(StreamTest, WhatTheEngineFellTooFarBehindToHearIsSaid) {
  const auto engine_done = std::make_shared<std::latch>(1);
  std::atomic<int> calls = 0;
  TakeStream slow(
      [&, engine_done](const TakeStream::Stretch& stretch, std::stop_token) -> CommandResult<TakeStream::Transcript> {
        if (++calls == 1) engine_done->wait();
        return TakeStream::Transcript{"engine", {.text = std::format("{} samples.", stretch.speech.size())}};
      },
      std::make_shared<std::atomic<int>>(0), kSizes);
  slow.append(tq_audio::Samples(kSizes.window, 0.2f));
  slow.heard_pause();
  ASSERT_TRUE(eventually([&] { return calls == 1; }));
  slow.append(tq_audio::Samples(kSizes.most_unsettled, 0.2f));
  engine_done->count_down();
  const auto heard = must(slow.finish());
  EXPECT_EQ(heard.text, std::format("{} samples.", kSizes.most_unsettled));
  EXPECT_THAT(heard.cut_short, testing::Optional(HasSubstr("2 s of the dictation were not heard")));
}

TEST(TakeStream, TheReleaseWaitsForTheRunOfAPauseThatOnlyQuietFollowed) {
  std::latch engine_done(1);
  std::atomic<int> calls = 0;
  TakeStream stream([&](const TakeStream::Stretch& stretch, std::stop_token) -> CommandResult<TakeStream::Transcript> {
    ++calls;
    engine_done.wait();
    return TakeStream::Transcript{"engine", {.text = std::to_string(stretch.speech.size())}};
  });
  stream.append(tq_audio::Samples(6'000, 0.2f));
  stream.heard_pause();
  ASSERT_TRUE(eventually([&] { return calls == 1; }));
  stream.append(tq_audio::Samples(4'000, 0.0f));
  auto heard = std::async(std::launch::async, [&] { return stream.finish(); });
  engine_done.count_down();
  EXPECT_EQ(must(heard.get()).text, "6000");
  EXPECT_EQ(calls, 1);
}

TEST(TakeStream, TheReleaseStopsARunThatSpeechFollowedAndHearsTheTakeItself) {
  std::atomic<int> calls = 0;
  TakeStream stream(
      [&](const TakeStream::Stretch& stretch, const std::stop_token& stop) -> CommandResult<TakeStream::Transcript> {
        // The run of a window ends only when it is stopped.
        if (++calls == 1) {
          while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return refuse("stopped");
        }
        return TakeStream::Transcript{"engine", {.text = std::to_string(stretch.speech.size())}};
      },
      std::make_shared<std::atomic<int>>(0), kSizes);
  stream.append(tq_audio::Samples(kSizes.window, 0.2f));
  stream.heard_pause();
  ASSERT_TRUE(eventually([&] { return calls == 1; }));
  stream.append(tq_audio::Samples(6'000, 0.3f));

  auto heard = std::async(std::launch::async, [&] { return stream.finish(); });
  const bool released = heard.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!released) stream.cancel();
  ASSERT_TRUE(released) << "the release waited for the run";
  EXPECT_EQ(must(heard.get()).text, std::to_string(kSizes.window + 6'000));
}

TEST(TakeStream, NoRunStartsWhileAnotherTakesStoppedRunGoesOn) {
  std::atomic<int> calls = 0;
  const auto giving_way = std::make_shared<std::atomic<int>>(1);
  TakeStream stream(
      [&](const TakeStream::Stretch&, std::stop_token) -> CommandResult<TakeStream::Transcript> {
        ++calls;
        return TakeStream::Transcript{"engine", {.text = "heard"}};
      },
      giving_way);
  stream.append(tq_audio::Samples(6'000, 0.2f));
  stream.heard_pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(calls, 0);
  *giving_way = 0;
  EXPECT_TRUE(eventually([&] { return calls == 1; }));
}

}  // namespace
}  // namespace tq_desktop
