#include "dictation/seams.hpp"

#include <gmock/gmock.h>

#include "dictation/stretch_hearing.hpp"

namespace tq_desktop {
namespace {

TEST(Seams, TwoHearingsAgreeOnlyWhereTheLaterSaysTheEarliersEndAndGoesOn) {
  const struct {
    std::string_view earlier, later;
    std::optional<std::size_t> words;
  } rows[] = {
      {"The keys were on the table.", "The keys were on the table by the door.", 6},
      {"The keys were on the table.", "the keys were on the table, by the door", 6},
      // A word merged in one hearing.
      {"It is a cross walk and here it ends.", "It is a crosswalk and here it ends, said he.", 8},
      // Cut short at the earlier one's end: the later heard the word whole.
      {"The smell.", "The smelled of bread.", std::nullopt},
      {"It was unbel.", "It was unbelievable, said the old woman.", std::nullopt},
      // Nothing after it: the later did not hear past the seam.
      {"The keys were on the table.", "The keys were on the table.", std::nullopt},
      {"", "The keys.", std::nullopt},
      // Far from where the earlier one ended.
      {"We put it on the table.", "On the table we put it by the door and the chair.", std::nullopt},
  };
  for (const auto& [earlier, later, words] : rows) EXPECT_EQ(words_agreeing(earlier, later), words) << earlier;
}

TEST(Seams, AStretchGoesOnAsOneTextWithTheMarksOfTheHearingThatHadBothSides) {
  const struct {
    std::string_view before, after, joined;
  } rows[] = {
      {"The keys were on the table", "By the door.", "The keys were on the table by the door."},
      {"The keys were on the table.", "by the door.", "The keys were on the table. By the door."},
      {"He had caught...", "So much fish.", "He had caught so much fish."},
      {"He had caught\u2026", "so much fish.", "He had caught so much fish."},
      // Whisper saying its prompt's end again.
      {"We met at the station", "at the station, and left.", "We met at the station, and left."},
      {"Then I said", "said nothing.", "Then I said nothing."},
      {"I told", "I think so.", "I told I think so."},
      {"We went to", "NASA today.", "We went to NASA today."},
      {"We met with Anna, and then", "Anna left.", "We met with Anna, and then Anna left."},
      {"The price was", ", in the end, fair.", "The price was, in the end, fair."},
      {"", "By the door.", "By the door."},
      {"The keys.", "", "The keys."},
  };
  for (const auto& [before, after, joined] : rows) EXPECT_EQ(joined_at_seam(before, after), joined) << after;

  // Where the stretch begins as a hearing across the seam had it, that hearing's case stands.
  EXPECT_EQ(joined_at_seam("Before the meeting on", "Thursday. Last week", "Thursday. Last"),
            "Before the meeting on Thursday. Last week");
  EXPECT_EQ(joined_at_seam("Before the meeting on", "Thursday. Last week"),
            "Before the meeting on thursday. Last week");
  EXPECT_EQ(joined_at_seam("He had caught...", "so much fish.", "so much fish"), "He had caught so much fish.");
  // Said twice: the hearing across the seam heard them after it, so no prompt was said again.
  EXPECT_EQ(joined_at_seam("She had spoken to the fishermen.", "The fishermen had promised.", "The fishermen had"),
            "She had spoken to the fishermen. The fishermen had promised.");
  EXPECT_EQ(joined_at_seam("We met at the station", "at the station, and left.", "and left"),
            "We met at the station, and left.");
}

// Told what was said without its stop, Whisper goes on in lower case where the speaker only paused.
TEST(Seams, AtASeamThatNoHearingHadBothSidesOfTheCaseAfterItSaysWhetherTheSentenceEnded) {
  const struct {
    std::string_view before, after, joined;
  } rows[] = {
      {"The fishermen had caught.", "so much that the boat sat low.",
       "The fishermen had caught so much that the boat sat low."},
      {"The boat sat low in the water.", "It was unbelievable.", "The boat sat low in the water. It was unbelievable."},
      {"We will have to be more...", "careful.", "We will have to be more careful."},
      {"Who was there?", "nobody.", "Who was there? Nobody."},
      {"They left.", "I stayed.", "They left. I stayed."},
  };
  for (const auto& [before, after, joined] : rows) EXPECT_EQ(joined_at_seam(before, after, {}, true), joined) << after;
  EXPECT_EQ(without_final_stop("The fishermen had caught. "), "The fishermen had caught");
  EXPECT_EQ(without_final_stop("He had caught..."), "He had caught...");
  EXPECT_EQ(without_final_stop("Who was there?"), "Who was there?");
}

TEST(Seams, ASentenceEndedAfterAllWhereTheHearingFromTheSeamBeginsItWithACapital) {
  const struct {
    std::string_view before, text, heard_across;
    bool ended;
  } rows[] = {
      {"careful with the nets next time", "Her grandson laughed.", "her grandson laughed and", true},
      {"The fishermen had caught", "so much that the boat", "so much that the", false},
      {"careful with the nets next time.", "Her grandson laughed.", "her grandson laughed and", false},
      {"careful with the nets next time,", "Her grandson laughed.", "her grandson laughed and", false},
      // Another word, a name's capital or one that is always written so.
      {"careful with the nets next time", "His grandson laughed.", "her grandson laughed and", false},
      {"We told", "NASA about it.", "nasa about it", false},
      {"and then", "I left.", "i left", false},
      {"careful next time", "Her grandson.", "Her grandson", false},
      {"", "Her grandson.", "her grandson", false},
  };
  for (const auto& [before, text, heard_across, ended] : rows)
    EXPECT_EQ(ends_a_sentence_after_all(before, text, heard_across), ended) << before << " / " << text;
}

TEST(Seams, ASentenceEndThatAnotherHearingHadBetweenTheSameTwoWordsIsKept) {
  const struct {
    std::string_view text, other, kept;
  } rows[] = {
      {"the nets next time her grandson laughed and", "with the nets next time. Her grandson laughed",
       "the nets next time. Her grandson laughed and"},
      {"is it done she asked and left", "Is it done? She asked. And", "is it done? She asked. And left"},
      {"the old woman on the pier we will", "It was said the old woman on the pier. We will",
       "the old woman on the pier. We will"},
      // Whisper writes a comma where another hearing of the same pause ends the sentence.
      {"next time, her grandson", "next time. Her grandson", "next time. Her grandson"},
      // The stop that ends a stretch had nothing after it.
      {"The fishermen had caught so much.", "The fishermen had caught.", "The fishermen had caught so much."},
      // A pause, another mark that the text has, other words, or no capital after it.
      {"had caught so much", "had caught... So much", "had caught so much"},
      {"next time: her grandson", "next time. Her grandson", "next time: her grandson"},
      {"next time his grandson", "next time. Her grandson", "next time his grandson"},
      {"at ten am tomorrow", "at ten am. tomorrow", "at ten am tomorrow"},
      {"", "next time. Her", ""},
      // The other ran on over a sentence's end that the text has up to three words away: the same end, heard elsewhere.
      {"up the hill. At the top he sat down", "up the hill at the top. He sat down",
       "up the hill. At the top he sat down"},
      {"up the hill, at the top. He sat down", "up the hill. At the top he sat down",
       "up the hill, at the top. He sat down"},
      // Further away, it is another sentence's.
      {"up the hill. At the very top of it he sat down", "up the hill at the very top of it. He sat down",
       "up the hill. At the very top of it. He sat down"},
  };
  for (const auto& [text, other, kept] : rows) EXPECT_EQ(with_sentence_ends_of(text, other), kept) << text;
}

TEST(Seams, ASentenceEndThatAHearingFromBeforeTheSeamHadGoesWhereTheTextRanOn) {
  const struct {
    std::string_view before, after, other;
    std::optional<std::string> stop;
  } rows[] = {
      {"We will have to be more careful with the nets next time", "her grandson laughed and carried the",
       "More careful with the nets next time. Her grandson laughed.", "."},
      {"I asked whether it was done", "she said nothing", "Whether it was done? She said nothing.", "?"},
      {"with the nets next time,", "her grandson laughed", "The nets next time. Her grandson.", "."},
      // Cut at its start, the hearing from before the seam begins with the end of a word.
      {"the boat sat low in the water", "it was un", "In the water. It was on.", "."},
      // It runs on too, or ends the sentence otherwise, or only pauses.
      {"more careful with the nets next time", "her grandson laughed", "Careful with the nets next time her grandson.",
       std::nullopt},
      {"more careful with the nets next time", "her grandson laughed", "The nets next time. Per grandson laughed.",
       std::nullopt},
      {"more careful with the nets next time", "her grandson laughed", "The nets next time... Her grandson.",
       std::nullopt},
      {"more careful with the nets next time", "her grandson laughed", "The nets next time. her grandson.",
       std::nullopt},
      // The text does not run on there.
      {"with the nets next time.", "Her grandson laughed", "The nets next time. Her grandson.", std::nullopt},
      {"with the nets next time;", "her grandson laughed", "The nets next time. Her grandson.", std::nullopt},
      {"with the nets next time", "Her grandson laughed", "The nets next time. Her grandson.", std::nullopt},
      {"", "her grandson laughed", "Her grandson.", std::nullopt},
  };
  for (const auto& [before, after, other, stop] : rows)
    EXPECT_EQ(sentence_end_between(before, after, other), stop) << before << " | " << after << " | " << other;
}

TEST(Seams, AStretchBeginsAsTheHearingAcrossItsSeamHeardIt) {
  const struct {
    std::string_view text, heard_across, begun;
  } rows[] = {
      // The end of a word that the seam cut.
      {"Believeable, said the old woman.", "said the old woman on the pier.", "said the old woman."},
      {"Said the old woman.", "said the old woman on the pier.", "said the old woman."},
      // A word heard otherwise, or lost, at the stretch's start.
      {"heavyest basket all the way up", "heaviest basket all the way", "heaviest basket all the way up"},
      {"hill. At the top he sat", "the hill. At the top", "the hill. At the top he sat"},
      {"Thursday. Last week", "on Thursday.", "on Thursday. Last week"},
      // Words before the seam that the run which ended there left out.
      {"Keys before the meeting.", "They will need the keys before the", "They will need the keys before the meeting."},
      // The case of the hearing that had the words before.
      {"Thursday. Last week somebody", "Thursday. Last week", "Thursday. Last week somebody"},
      {"Last week somebody left", "last week somebody", "last week somebody left"},
      {"And then a long way home.", "said the old woman.", "And then a long way home."},
      {"Said the old woman.", "", "Said the old woman."},
  };
  for (const auto& [text, heard_across, begun] : rows) EXPECT_EQ(as_heard_across(text, heard_across), begun) << text;
}

TEST(Seams, AHearingFromTheSeamLeftOutWhatFollowedWhereItAgreesWithNoneOfTheHearingAcrossItsStart) {
  const struct {
    std::string_view text, heard_across;
    bool left_out;
  } rows[] = {
      {"The teacher spoke for an hour.", "The meeting took place in the school hall, which was so", true},
      {"The school hall was so full.", "The meeting took place in the school hall, which", false},
      {"Keys before the meeting.", "They will need the keys before the", false},
      {"Some of the people in the town thought so.", "Most people in the town", false},
      // Too little heard across the seam to tell.
      {"The teacher spoke.", "The meeting", false},
      {"The teacher spoke.", "", false},
  };
  for (const auto& [text, heard_across, left_out] : rows)
    EXPECT_EQ(leaves_out_what_followed(text, heard_across), left_out) << text;
}

TEST(Seams, ASentenceEndsAfterAWordOnlyWithAStopAndWhereTheTextGoesOn) {
  const struct {
    std::string_view text;
    std::size_t words;
    bool ends;
  } rows[] = {
      {"up the hill. At the top", 3, true},
      {"Is it late? Yes.", 3, true},
      {"She said, \"Not yet.\" Then she left.", 4, true},
      {"She said, \u201cNot yet.\u201d Then she left.", 4, true},
      {"up the hill, at the top", 3, false},
      {"up the hill at the top", 3, false},
      // Whisper's mark of a pause.
      {"had caught... so much", 2, false},
      {"had caught\u2026 so much", 2, false},
      // The stop that ends a stretch says nothing.
      {"up the hill.", 3, false},
  };
  for (const auto& [text, words, ends] : rows) EXPECT_EQ(ends_a_sentence_after(text, words), ends) << text;
}

TEST(Seams, SplitsAfterWordsWithoutTheSpacesAtTheCut) {
  EXPECT_EQ(split_after_words("one  two three", 2).first, "one  two");
  EXPECT_EQ(split_after_words("one  two three", 2).rest, "three");
  EXPECT_EQ(split_after_words("one two", 5).first, "one two");
  EXPECT_EQ(split_after_words("one two", 0).rest, "one two");
}

// Whisper keeps the end of a long prompt, so the vocabulary must fit in it whatever was said before.
TEST(WhisperPrompt, KeepsTheVocabularyWhereWhisperKeepsIt) {
  const std::string vocabulary = "Quelvo, Kubernetes, PostgreSQL, " + std::string(200, 'x');
  std::string said;
  for (int sentence = 0; sentence < 100; ++sentence) said += std::format("Sentence {} went on. ", sentence);
  const auto prompt = whisper_prompt(vocabulary, said);
  ASSERT_TRUE(prompt);
  EXPECT_LE(prompt->size(), 600u);
  EXPECT_THAT(*prompt, testing::StartsWith(vocabulary + " "));
  EXPECT_THAT(*prompt, testing::EndsWith("Sentence 99 went on."));
  EXPECT_EQ(whisper_prompt(vocabulary, ""), vocabulary);
  EXPECT_EQ(whisper_prompt(std::nullopt, "Just this."), "Just this.");
}

}  // namespace
}  // namespace tq_desktop
