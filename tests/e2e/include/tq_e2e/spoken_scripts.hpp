#pragma once

#include <string>

// What the acceptance takes say, in the marks of `tq_test::spoken_take`: prose as people dictate it, with its pauses.
namespace tq_e2e {

/// Five minutes of prose in 47 sentences, 0.3 to 0.6 s apart, and four pauses of 1.5 s between them to think.
std::string five_minutes_of_prose();

/// A sentence whose last word is said 20 dB softer, with 0.5 s of silence before the release.
std::string soft_last_word();

/// Two takes of 20 to 40 s whose speaker pauses for 0.6 to 1.2 s inside sentences, once inside a word. Only a pause
/// that follows a sentence's end stands between sentences.
std::string paused_inside_sentences(int take);

}  // namespace tq_e2e
