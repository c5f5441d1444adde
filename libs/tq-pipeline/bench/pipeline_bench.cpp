#include <random>

#include "echo_client.hpp"
#include "tq_test/bench.hpp"

namespace tq_pipeline {
namespace {

/// Pronounceable, so that words and terms share their letters as real ones do.
std::string invented_word(std::mt19937& random) {
  constexpr std::string_view kConsonants = "bcdfghklmnprstv";
  constexpr std::string_view kVowels = "aeiou";
  std::string word;
  for (std::size_t length = 3 + random() % 8; word.size() < length;) {
    const std::string_view letters = word.size() % 2 == 0 ? kConsonants : kVowels;
    word += letters[random() % letters.size()];
  }
  return word;
}

PipelineInput dictation_of(std::size_t words) {
  std::mt19937 random(1);
  const auto word = [&] { return invented_word(random); };
  PipelineInput input{.tone = tq_types::ToneProfile{.formality = tq_types::FormalityLevel::Formal,
                                                    .casing = tq_types::CasingStyle::SentenceCase}};
  for (std::uint32_t rank = 0; rank < 1000; ++rank) {
    input.dictionary.push_back({.term = word(), .spoken_aliases = {word() + ' ' + word()}, .frequency = rank % 50});
  }
  for (int count = 0; count < 200; ++count) {
    input.snippets.push_back({.trigger_phrase = word() + ' ' + word(), .expansion_template = std::string(300, 'x')});
  }
  input.raw_text = "Meet at 3, no wait, at 4.";
  for (std::size_t count = 7; count < words; ++count) {
    input.raw_text += ' ';
    input.raw_text += count % 20 == 0   ? "um,"
                      : count % 10 == 0 ? input.dictionary[random() % 1000].term + "s."
                                        : word();
  }
  return input;
}

double median_run_ms(std::size_t words, int repeats = 1) {
  const auto model = std::make_shared<EchoClient>("echo");
  const DictationPipeline pipeline{.fast = model, .deep = model};
  const PipelineInput input = dictation_of(words);
  return tq_test::median_ms(15, [&] {
    for (int count = 0; count < repeats; ++count) pipeline.process(input).value();
  });
}

TQ_BENCHMARK(Pipeline) {
  return {.what = "Text pipeline, 100 words, 1,000 terms, 200 snippets",
          .figure = median_run_ms(100),
          .target = tq_test::at_most(5)};
}

// The ten are timed together: a busy machine interrupts a long run more often than a short one.
TQ_BENCHMARK(PipelineGrowth) {
  return {.what = "Text pipeline, 10,000 words against ten times 1,000",
          .figure = median_run_ms(10'000),
          .reference = median_run_ms(1000, 10),
          .target = tq_test::at_most_times_reference(1.2)};
}

}  // namespace
}  // namespace tq_pipeline
