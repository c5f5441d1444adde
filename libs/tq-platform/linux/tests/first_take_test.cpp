#include "sphinx/first_take.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <optional>
#include <thread>

#include "tq_test/busy_cores.hpp"
#include "tq_test/real_speech.hpp"

namespace tq_platform::sphinx {
namespace {

constexpr std::size_t kTenth = 1600;
constexpr std::size_t kCores = 4;

/// This thread, and so the decoders' threads, on four of the cores that it may use, while it lives.
class OnFourCores {
 public:
  OnFourCores() {
    sched_getaffinity(0, sizeof before_, &before_);
    const auto allowed = tq_test::BusyCores::allowed_cores();
    if (allowed.size() < kCores) return;
    cpu_set_t four;
    CPU_ZERO(&four);
    for (std::size_t index = 0; index < kCores; ++index) {
      cores_.push_back(allowed[index]);
      CPU_SET(allowed[index], &four);
    }
    sched_setaffinity(0, sizeof four, &four);
  }
  ~OnFourCores() { sched_setaffinity(0, sizeof before_, &before_); }

  /// Empty where fewer are allowed.
  const std::vector<int>& cores() const { return cores_; }

 private:
  cpu_set_t before_;
  std::vector<int> cores_;
};

/// A first take as a microphone gives it, a tenth of a second at a time, on four cores that as many busy loops share.
struct BesideBusyLoops : testing::Test {
  void SetUp() override {
    if (pinned.cores().empty()) GTEST_SKIP() << "needs four cores";
    busy.emplace(pinned.cores());
  }

  FirstTake::Heard hear(std::span<const float> samples) {
    FirstTake take(
        [&] {
          ++loads;
          return Decoder::load(TQ_SPEECH_MODELS "/en-us");
        },
        nullptr);
    std::size_t at = 0;
    return take.hear(
        [&](const std::stop_token&) {
          const std::size_t length = std::min(kTenth, samples.size() - at);
          if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          tq_base::WipedVector<float> piece(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                            samples.begin() + static_cast<std::ptrdiff_t>(at + length));
          at += length;
          return piece;
        },
        {});
  }

  /// Loosely: beside other work the release takes the decoder least behind, which mishears more the busier the cores.
  static void expect_heard(const FirstTake::Heard& heard, const std::string& words) {
    ASSERT_TRUE(heard.transcription);
    EXPECT_LE(tq_test::word_errors(words, heard.transcription->text), tq_test::word_count(words) / 2)
        << heard.transcription->text;
  }

  const OnFourCores pinned;
  std::optional<tq_test::BusyCores> busy;
  std::atomic<int> loads = 0;
};

// Each decoder takes a core's half second and a hundred megabytes to load, and on cores that other work shares those
// that catch up together slow down the one that will give the text at the release.
TEST_F(BesideBusyLoops, OnlyOneDecoderIsLoadedToCatchUp) {
  const auto& recording = tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0890");
  expect_heard(hear(recording.samples), recording.words);
  // The one that measures the take, the one that follows it, and one that catches up.
  EXPECT_LE(loads.load(), 3);
}

// There a decoder that starts late in the take, or the take decoded whole, costs seconds after the release. The
// cards were recorded on another microphone than the novel, so that the take's sound changes on the way, and the
// decoders that caught up early heard it with means far from the whole take's.
TEST_F(BesideBusyLoops, TheReleaseLeavesLittleToHear) {
  std::vector<float> take;
  std::string said;
  for (const auto name : {"sense_and_sensibility_01_austen_64kb-0870", "001", "002", "003", "004"}) {
    const auto& recording = tq_test::real_recording(name);
    take.append_range(recording.samples);
    take.resize(take.size() + 8000);
    said += recording.words + " ";
  }
  const auto heard = hear(take);
  expect_heard(heard, said);
  EXPECT_LE(heard.left_at_release, 16'000u);
}

}  // namespace
}  // namespace tq_platform::sphinx
