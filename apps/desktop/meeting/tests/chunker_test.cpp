#include "meeting/chunker.hpp"

#include <gmock/gmock.h>

namespace tq_desktop::meeting {
namespace {

struct Stretch {
  std::uint64_t ms;
  float level;
};
constexpr float kSpeech = 0.3f;
/// From and to, in milliseconds.
using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

void note(Spans& spans, const SpeechChunk& chunk) {
  spans.emplace_back(chunk.start / kSamplesPerMs, (chunk.start + chunk.samples.size()) / kSamplesPerMs);
}

Spans chunks_of(const std::vector<Stretch>& track, std::size_t block) {
  std::vector<float> samples;
  for (const Stretch& stretch : track) samples.insert(samples.end(), stretch.ms * kSamplesPerMs, stretch.level);
  ChunkAssembler assembler;
  Spans spans;
  const auto check = [&](const SpeechChunk& chunk) {
    EXPECT_TRUE(std::ranges::equal(chunk.samples, std::span(samples).subspan(chunk.start, chunk.samples.size())));
    note(spans, chunk);
  };
  for (std::size_t at = 0; at < samples.size(); at += block)
    std::ranges::for_each(assembler.push(at, std::span(samples).subspan(at, std::min(block, samples.size() - at))),
                          check);
  if (const auto last = assembler.flush()) check(*last);
  return spans;
}

TEST(Chunker, CutsAtPausesAndKeepsALittleSilenceWhateverTheBlockSize) {
  const std::pair<std::vector<Stretch>, Spans> rows[] = {
      {{{30'000, 0}}, {}},
      {{{30'000, 0.02f - 0.001f}}, {}},
      {{{1000, 0}, {200, kSpeech}, {2000, 0}}, {}},
      // A short chunk outlasts a short pause, and a long one does not.
      {{{1000, 0}, {3000, kSpeech}, {1180, 0}, {1000, kSpeech}, {2000, 0}}, {{800, 6380}}},
      {{{1000, 0}, {3000, kSpeech}, {1200, 0}, {1000, kSpeech}, {2000, 0}}, {{800, 4200}, {5000, 6400}}},
      {{{8000, kSpeech}, {460, 0}, {1000, kSpeech}, {105, 0}}, {{0, 8200}, {8260, 9565}}},
      {{{1000, kSpeech}, {600, 0}}, {{0, 1200}}},
      // Without a pause, the cut falls on the quietest moment of the last three seconds.
      {{{20'000, kSpeech}, {20, 0.05f}, {1980, kSpeech}, {40, 0.1f}, {5000, kSpeech}}, {{0, 22'020}, {22'020, 27'040}}},
  };
  for (const auto& [track, expected] : rows) {
    for (const std::size_t block : {333, 32'000}) EXPECT_EQ(chunks_of(track, block), expected);
  }
}

TEST(Chunker, AGapEndsTheOpenChunkAndIsCounted) {
  const std::vector second(kSamplesPerSecond, -kSpeech);
  ChunkAssembler assembler;
  Spans spans;
  for (const std::uint64_t position : {0, 32'000, 40'000}) {
    for (const SpeechChunk& chunk : assembler.push(position, second)) note(spans, chunk);
  }
  note(spans, *assembler.flush());
  EXPECT_EQ(spans, (Spans{{0, 1000}, {2000, 4000}}));
  EXPECT_EQ(assembler.counters().gap_samples, 16'000u);
  EXPECT_EQ(assembler.counters().received_samples, 48'000u);
  EXPECT_EQ(assembler.counters().peak, kSpeech);
}

}  // namespace
}  // namespace tq_desktop::meeting
