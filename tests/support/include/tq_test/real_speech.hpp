#pragma once

#include <string>
#include <string_view>
#include <vector>

// People speaking: the recordings of the speech recogniser's test data, and a measure of how well they were heard.
namespace tq_test {

struct Recording {
  std::string name;
  /// 16 kHz mono.
  std::vector<float> samples;
  /// What was said, in lower case.
  std::string words;

  double seconds() const { return static_cast<double>(samples.size()) / 16'000; }
};

/// Ten takes of 1 to 7 s: a novel read aloud, and playing cards named.
const std::vector<Recording>& real_recordings();
const Recording& real_recording(std::string_view name);

/// Words substituted, left out and added, after both texts lose their case and punctuation and the numbers up to ten
/// are spelt out.
std::size_t word_errors(std::string_view said, std::string_view heard);
/// The most words of `said` in a row that `heard` left out, as those word errors align them: a stretch of speech lost.
std::size_t most_words_left_out_in_a_row(std::string_view said, std::string_view heard);
std::size_t word_count(std::string_view text);

}  // namespace tq_test
