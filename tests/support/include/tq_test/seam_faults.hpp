#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// How a transcript of a scripted take went wrong where the speaker paused, in the marks of `tq_test::spoken_take`.
namespace tq_test {

/// Lower case, without punctuation.
std::vector<std::string> plain_words(std::string_view text);

/// What a transcript did wrong at the script's seams: a word split or doubled, two words parted or lost, a sentence
/// ended where the speaker only paused, or a sentence's end lost; and a sentence ended anywhere else inside one.
/// `said` is the script's text without its marks.
std::set<std::string> seam_faults(std::string_view script, std::string_view said, std::string_view heard);

/// Those of `heard` that `reference`, another hearing of the same take, doesn't make: the model's own are its weights'.
std::set<std::string> seam_faults_beyond(std::string_view script, std::string_view said, std::string_view heard,
                                         std::string_view reference);

}  // namespace tq_test
