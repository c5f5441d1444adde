#include <random>

#include "tq_base/unicode.hpp"
#include "tq_notetaker/rag.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"

namespace tq_notetaker {
namespace {

double retrieval_ms(std::size_t meetings) {
  const auto words = tq_base::split_whitespace(
      "we should move the launch to next quarter because budget review is still open and customers asked for a "
      "simpler onboarding flow with better pricing so please send me your notes before friday");
  std::mt19937 random(1);
  std::vector<tq_types::NotetakerSession> sessions(meetings);
  for (auto& session : sessions) {
    session.segments.resize(500, {.speaker = {"you", "You"}});
    for (auto& segment : session.segments) {
      for (int word = 0; word < 15; ++word) segment.text.append(words[random() % words.size()]).append(" ");
    }
  }
  return tq_test::median_ms(
      3, [&] { tq_test::must(NotetakerRagEngine().retrieve_citations({"When is the budget review?"}, sessions)); });
}

TQ_BENCHMARK(AskAiRetrieval) {
  return {.what = "Ask AI retrieval, 100 meetings of 500 segments",
          .figure = retrieval_ms(100),
          .target = tq_test::at_most(500)};
}

TQ_BENCHMARK(AskAiRetrievalIsLinear) {
  return {.what = "Ask AI retrieval, 200 meetings against 4 times 50",
          .figure = retrieval_ms(200),
          .reference = 4 * retrieval_ms(50),
          .target = tq_test::at_most_times_reference(1.3)};
}

}  // namespace
}  // namespace tq_notetaker
