#include "tq_stt/sound_tags.hpp"

#include <gmock/gmock.h>

namespace {

using tq_stt::without_sound_tags;

TEST(SoundTags, ATranscriptOfTagsAloneHeardNoSpeech) {
  // What the engines wrote for room noise, digital quiet and music.
  for (const std::string_view transcript :
       {"[BLANK_AUDIO]", " (soft music)", "[Music]", "[sounds of the wind]", "(buzzing)", " [ Silence ] ",
        "( Music  Playing )", "[BLANK_AUDIO] (buzzing)", "(upbeat music) .", "♪ ♪", "[inaudible]...", "-(coughs)-",
        "(speaking in foreign language)", "*laughs*", "(door closes)", "(water running)", "[ Music Playing ] *sighs*",
        ""}) {
    EXPECT_EQ(without_sound_tags(transcript), "") << transcript;
  }
}

TEST(SoundTags, TagsInsideSpeechAreDroppedAndTheSpeakersOwnBracketsKept) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"[Music] Please send me the report.", "Please send me the report."},
      {"So we start (laughs), and then [BLANK_AUDIO] we stop.", "So we start, and then we stop."},
      {"Thank you.[applause]Next", "Thank you. Next"},
      {"♪ la la la ♪", "la la la"},
      // No sound is named, a note is nested, or a bracket isn't closed.
      {"[Ada] so (see [noise] slide 4)\n(laughs] [music", "[Ada] so (see slide 4) (laughs] [music"},
      {"Call f(x) on [the list] of humans", "Call f(x) on [the list] of humans"},
      {"(a noise that goes on for longer than any tag would)", "(a noise that goes on for longer than any tag would)"},
      {"Überweisung (Geräusch) 42", "Überweisung (Geräusch) 42"},
      {"?", ""},
      {"42", "42"},
  };
  for (const auto& [transcript, kept] : rows) EXPECT_EQ(without_sound_tags(transcript), kept) << transcript;
}

TEST(SoundTags, ABracketWithAWordThatDescribesNoSoundIsTheSpeakers) {
  // Each holds a word that notes use, but also one that no note would, or names no sound at all.
  for (const std::string_view transcript :
       {"Add a (foreign key) to the orders table.", "Keep the tray icon in the (background) for now.",
        "She quoted it (the speech in March) twice.", "Mark the field [static] and rebuild.",
        "It is *really* loud music.", "Read (section 3 of the noise report) first."}) {
    EXPECT_EQ(without_sound_tags(transcript), transcript) << transcript;
  }
}

}  // namespace
