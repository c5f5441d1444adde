#pragma once

#include <string>
#include <string_view>

// Speech engines write what they heard that was no speech as a note in brackets, as subtitles do: "[BLANK_AUDIO]",
// "[Music]", "(soft music)", "[sounds of the wind]", "(buzzing)". The dictation and the meeting transcript both drop
// them, by this one rule.
namespace tq_stt {

/// The transcript without its sound tags and music notes, its white space collapsed. Empty when no word is left,
/// only punctuation: such a transcript heard no speech. A bracket that holds a bracket or a word that names no sound,
/// such as "(see slide 4)" or "[Ada]", is the speaker's and is kept.
std::string without_sound_tags(std::string_view transcript);

}  // namespace tq_stt
