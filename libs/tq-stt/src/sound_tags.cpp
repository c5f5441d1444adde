#include "tq_stt/sound_tags.hpp"

#include <algorithm>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_stt {
namespace {

/// What a note names: a sound, or the making of one. A note holds at least one of them.
constexpr std::string_view kSounds[] = {
    "applauding",     "applause",  "audio",      "bang",       "banging",      "barking",    "beep",      "beeping",
    "beeps",          "bell",      "bells",      "birds",      "blowing",      "breath",     "breathes",  "breathing",
    "buzz",           "buzzing",   "chatter",    "chattering", "cheering",     "cheers",     "chiming",   "chirping",
    "chuckle",        "chuckles",  "chuckling",  "clapping",   "claps",        "clattering", "clears",    "click",
    "clicking",       "clicks",    "closes",     "cough",      "coughing",     "coughs",     "crackling", "creaking",
    "crosstalk",      "crying",    "dripping",   "drumming",   "drums",        "exhales",    "footsteps", "foreign",
    "gasp",           "gasps",     "giggles",    "giggling",   "groans",       "hissing",    "honking",   "hum",
    "humming",        "inaudible", "indistinct", "inhales",    "instrumental", "knocking",   "knocks",    "laugh",
    "laughing",       "laughs",    "laughter",   "mumbles",    "mumbling",     "murmuring",  "murmurs",   "music",
    "noise",          "noises",    "opens",      "playing",    "rain",         "revving",    "ringing",   "rings",
    "roaring",        "rumbling",  "running",    "rustling",   "scratching",   "screaming",  "shouting",  "sigh",
    "sighing",        "sighs",     "silence",    "singing",    "siren",        "sirens",     "slams",     "sneezes",
    "sneezing",       "sniffing",  "sniffles",   "snoring",    "sobbing",      "song",       "sound",     "sounds",
    "speaking",       "splashing", "squeaking",  "tapping",    "thud",         "thunder",    "ticking",   "typing",
    "unintelligible", "whirring",  "whispering", "whistling",  "whooshing",    "wind"};

/// What else a note is written with: how the sound is, what makes it, and the small words between. None of them
/// alone is a note, so that "(background)" and "[static]" stay the speaker's.
constexpr std::string_view kNoteWords[] = {
    "a",        "an",        "and",        "audience",     "background", "blank",       "car",
    "cheerful", "classical", "clock",      "continues",    "crowd",      "distant",     "dog",
    "door",     "dramatic",  "electronic", "engine",       "faint",      "fan",         "gentle",
    "guitar",   "heavy",     "in",         "indistinctly", "intense",    "keyboard",    "language",
    "light",    "loud",      "loudly",     "low",          "man",        "mellow",      "no",
    "of",       "ominous",   "people",     "phone",        "piano",      "quiet",       "quietly",
    "sad",      "soft",      "softly",     "speech",       "static",     "suspenseful", "the",
    "throat",   "traffic",   "upbeat",     "water",        "woman"};

constexpr std::string_view kMusicNotes[] = {"♪", "♫", "♬", "♩"};

std::string collapsed(std::string_view text) { return tq_base::join(tq_base::split_whitespace(text), " "); }

/// A note as engines write one: every word describes the sound, and one names it. A word of anything else, as in
/// "(foreign key)" or "(the speech in March)", makes it the speaker's.
bool is_sound_tag(std::string_view enclosed) {
  if (enclosed.find_first_of("([*\n") != enclosed.npos) return false;
  std::string plain;
  for (const char c : enclosed) {
    if (!tq_base::ascii::is_letter(c) && !tq_base::ascii::is_whitespace(c) && !std::string_view("_-.,").contains(c))
      return false;
    plain += tq_base::ascii::is_letter(c) ? tq_base::ascii::to_lower(c) : ' ';
  }
  const auto words = tq_base::split_whitespace(plain);
  const auto names_a_sound = [](std::string_view word) { return std::ranges::contains(kSounds, word); };
  const auto describes = [&](std::string_view word) {
    return names_a_sound(word) || std::ranges::contains(kNoteWords, word);
  };
  return std::ranges::any_of(words, names_a_sound) && std::ranges::all_of(words, describes);
}

bool holds_a_word(std::string_view text) {
  return std::ranges::any_of(tq_base::decode_utf8(text), [](char32_t c) { return tq_base::is_alphanumeric(c); });
}

}  // namespace

std::string without_sound_tags(std::string_view transcript) {
  std::string kept;
  for (std::size_t opener; (opener = transcript.find_first_of("([*")) != transcript.npos;) {
    const char closing = transcript[opener] == '(' ? ')' : transcript[opener] == '[' ? ']' : '*';
    const std::size_t closer = transcript.find(closing, opener + 1);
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
