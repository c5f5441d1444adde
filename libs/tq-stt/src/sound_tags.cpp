#include "tq_stt/sound_tags.hpp"

#include <algorithm>
#include <ranges>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_stt {
namespace {

/// Longer notes are sentences, which engines don't write for a sound.
constexpr std::size_t kMostWordsInATag = 6;

/// Words that only a description of a sound holds. Whole words, so that "hum" does not take "human".
constexpr std::string_view kSoundWords[] = {
    "applause",  "audio",     "background", "bang",      "barking",    "beep",         "beeping",        "beeps",
    "bell",      "bells",     "birds",      "blank",     "blowing",    "breath",       "breathes",       "breathing",
    "buzz",      "buzzing",   "chatter",    "cheering",  "chirping",   "chuckle",      "chuckles",       "chuckling",
    "clapping",  "click",     "clicking",   "clicks",    "cough",      "coughing",     "coughs",         "crackling",
    "crosstalk", "crying",    "drums",      "footsteps", "foreign",    "gasps",        "giggles",        "giggling",
    "groans",    "hum",       "humming",    "inaudible", "indistinct", "instrumental", "knocking",       "laugh",
    "laughing",  "laughs",    "laughter",   "mumbling",  "murmuring",  "music",        "musical",        "noise",
    "noises",    "rain",      "ringing",    "rustling",  "sigh",       "sighing",      "sighs",          "silence",
    "silent",    "sneezes",   "sneezing",   "sniffing",  "sobbing",    "song",         "sound",          "sounds",
    "speech",    "static",    "tapping",    "thud",      "thunder",    "typing",       "unintelligible", "upbeat",
    "whistling", "whooshing", "wind"};

constexpr std::string_view kMusicNotes[] = {"♪", "♫", "♬", "♩"};

std::string collapsed(std::string_view text) { return tq_base::join(tq_base::split_whitespace(text), " "); }

bool is_sound_tag(std::string_view enclosed) {
  if (enclosed.find_first_of("([") != enclosed.npos) return false;
  std::string plain;
  for (const char c : enclosed) plain += tq_base::ascii::is_alphanumeric(c) ? tq_base::ascii::to_lower(c) : ' ';
  const auto words = tq_base::split_whitespace(plain);
  return !words.empty() && words.size() <= kMostWordsInATag &&
         std::ranges::any_of(words, [](std::string_view word) { return std::ranges::contains(kSoundWords, word); });
}

bool holds_a_word(std::string_view text) {
  return std::ranges::any_of(tq_base::decode_utf8(text), [](char32_t c) { return tq_base::is_alphanumeric(c); });
}

}  // namespace

std::string without_sound_tags(std::string_view transcript) {
  std::string kept;
  for (std::size_t opener; (opener = transcript.find_first_of("([")) != transcript.npos;) {
    const std::size_t closer = transcript.find(transcript[opener] == '(' ? ')' : ']', opener);
    const bool is_tag = closer != transcript.npos && is_sound_tag(transcript.substr(opener + 1, closer - opener - 1));
    kept += transcript.substr(0, is_tag ? opener : opener + 1);
    transcript.remove_prefix((is_tag ? closer : opener) + 1);
    if (!is_tag) continue;
    // The words on either side stay apart, and a mark that followed the tag follows the word before it.
    if (transcript.find_first_of(",.;:!?") == 0) {
      kept.resize(tq_base::trim_end(kept).size());
    } else {
      kept += ' ';
    }
  }
  kept += transcript;
  for (const std::string_view note : kMusicNotes) kept = tq_base::replace_all(kept, note, " ");
  std::string text = collapsed(kept);
  return holds_a_word(text) ? text : std::string();
}

}  // namespace tq_stt
