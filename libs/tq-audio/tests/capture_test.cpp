#include "tq_audio/capture.hpp"

#include <gmock/gmock.h>

#include <thread>

#include "level.hpp"
#include "signals.hpp"
#include "take_recorder.hpp"
#include "tq_platform/scripted/audio_capture.hpp"
#include "tq_test/check.hpp"
#include "tq_test/log_capture.hpp"

namespace {

using namespace tq_audio;
using namespace tq_audio::capture;
using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;
using tq_platform::AudioFormat;
using tq_platform::ScriptedAudioCapture;
using tq_test::error_text;
using tq_test::must;
using enum tq_platform::SampleFormat;

constexpr auto kMicrophone = ScriptedAudioCapture::Source::Microphone;

struct Capture : testing::Test {
  AudioCaptureStream start(AudioFormat format = {}, std::optional<std::uint32_t> seconds = 1) {
    audio.script.lock()->microphone_format = format;
    return must(AudioCaptureStream::start(audio, {}, seconds));
  }

  template <class Sample>
  Samples decoded(tq_platform::SampleFormat format, std::uint16_t channels, const std::vector<Sample>& block) {
    auto stream = start({.channels = channels, .sample_format = format});
    audio.feed(kMicrophone, block);
    return stream.drain_mono_samples();
  }

  void feed(const std::vector<float>& block, int times = 1) {
    while (times-- > 0) audio.feed(kMicrophone, block);
  }

  ScriptedAudioCapture audio;
};

TEST_F(Capture, PrefersAnEqualNameToOneThatContainsIt) {
  audio.script.lock()->devices = {{"usb-2", "USB Mic 2"}, {"usb-1", "USB Mic"}, {"mic", "Headset"}, {"line-in", ""}};
  const std::pair<const char*, const char*> cases[] = {{" usb MIC ", "USB Mic"},
                                                       {"MIC", "Headset"},
                                                       {"sb m", "USB Mic 2"},
                                                       {"line", "line-in"},
                                                       {"  ", "Built-in Microphone"}};
  for (const auto& [wanted, opened] : cases) {
    EXPECT_EQ(must(AudioCaptureStream::start(audio, wanted, 1)).device_name(), opened);
    EXPECT_EQ(device_display_name(audio.record.lock()->opened_devices.back()), opened);
  }
}

TEST_F(Capture, SaysWhichStepOfStartingFailed) {
  const auto failure = [&](const char* name = "built") {
    return error_text(AudioCaptureStream::start(audio, name, 1));
  };
  EXPECT_EQ(failure(" Webcam "), "requested audio input device not found: Webcam");
  audio.script.lock()->start_failure = {"busy"};
  EXPECT_EQ(failure(), "audio stream error: failed to start input stream: busy");
  audio.script.lock()->open_failure = {"denied"};
  EXPECT_EQ(failure(), "audio stream error: failed to build input stream: denied");
  audio.script.lock()->format_failure = {"gone"};
  EXPECT_EQ(failure(), "audio stream error: failed to query default input config for 'Built-in Microphone': gone");
  audio.script.lock()->list_failure = {"no server"};
  EXPECT_EQ(failure(), "audio stream error: failed to enumerate input devices: no server");
  audio.script.lock()->default_device.reset();
  EXPECT_EQ(failure(""), "no audio input device available");
}

TEST_F(Capture, DecodesEachFormatToMono) {
  EXPECT_THAT(decoded<std::int8_t>(I8, 1, {-128, 64}), ElementsAre(-1, 0.5));
  EXPECT_THAT(decoded<std::int16_t>(I16, 2, {16384, -16384, 16384, 0, 99}), ElementsAre(0, 0.25));
  EXPECT_THAT(decoded<std::int32_t>(I32, 1, {1 << 30}), ElementsAre(0.5));
  EXPECT_THAT(decoded<std::uint8_t>(U8, 1, {0, 192}), ElementsAre(-1, 0.5));
  EXPECT_THAT(decoded<std::uint16_t>(U16, 1, {0, 32768}), ElementsAre(-1, 0));
  EXPECT_THAT(decoded<float>(F32, 2, {NAN, 0.5}), ElementsAre(0.25));
  EXPECT_THAT(decoded<double>(F64, 1, {-0.5, INFINITY}), ElementsAre(-0.5, 0));
  EXPECT_THAT(decoded<float>(Other, 1, {0.5}), ElementsAre());
  EXPECT_THAT(decoded<float>(F32, 0, {0.5}), ElementsAre());

  const auto long_block = white_noise(1, 10'000);
  EXPECT_THAT(decoded(F32, 1, long_block), testing::ElementsAreArray(long_block));
}

TEST_F(Capture, KeepsTheNewestSamplesAndTellsWhenTheStartIsCut) {
  auto stream = start({.sample_rate = 4}, 0);
  feed({1, 2, 3});
  feed({4});
  EXPECT_FALSE(stream.has_overflowed());
  feed({5, 6});
  EXPECT_TRUE(stream.has_overflowed());
  EXPECT_THAT(stream.drain_mono_samples(), ElementsAre(3, 4, 5, 6));
  EXPECT_THAT(stream.drain_mono_samples(), ElementsAre());

  feed({9});
  feed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_THAT(stream.drain_mono_samples(), ElementsAre(7, 8, 9, 10));

  auto unlimited = start({.sample_rate = 4}, std::nullopt);
  feed(std::vector(300, 0.5f));
  EXPECT_EQ(unlimited.drain_mono_samples().size(), 240);
}

// A long take is read on as it goes, from where the last read ended, whatever the ring has lost meanwhile.
TEST_F(Capture, ReadsOnFromAPointOfTheTakeAndCountsWhatTheRingLostAfterIt) {
  auto stream = start({.sample_rate = 4}, 1);
  feed({1, 2, 3});
  const auto first = stream.mono_samples_since(1);
  EXPECT_THAT(first.samples, ElementsAre(2, 3));
  EXPECT_EQ(first.lost, 0u);
  feed({4, 5, 6, 7, 8});
  const auto after_overflow = stream.mono_samples_since(3);
  EXPECT_THAT(after_overflow.samples, ElementsAre(5, 6, 7, 8));
  EXPECT_EQ(after_overflow.lost, 1u);
  EXPECT_THAT(stream.mono_samples_since(8).samples, ElementsAre());
  EXPECT_THAT(stream.drain_mono_samples(), ElementsAre(5, 6, 7, 8));
  feed({9});
  EXPECT_THAT(stream.mono_samples_since(8).samples, ElementsAre(9));
}

TEST(TakeRecorder, KeepsEveryBlockInOrderWhileTheOwnerKeepsReadingTheRing) {
  constexpr int kBlocks = 2000;
  constexpr std::size_t kBlockSize = 64;
  TakeRecorder take((kBlocks + 1) * kBlockSize);
  std::atomic<bool> recording = true;
  std::atomic<int> reads = 0;
  // As the pause watch and a live transcription do, but without a pause, so the device's thread often finds the
  // ring taken.
  std::jthread reader([&] {
    while (recording) {
      (void)take.since(0);
      ++reads;
    }
  });
  std::vector<float> block(kBlockSize);
  const auto record = [&](int index) {
    std::ranges::fill(block, static_cast<float>(index));
    take.record({.format = {}, .bytes = std::as_bytes(std::span(block))});
  };
  for (int index = 0; index < kBlocks; ++index) {
    for (const int seen = reads; reads == seen;) std::this_thread::yield();
    record(index);
  }
  recording = false;
  reader.join();
  record(kBlocks);

  const Samples taken = take.drain();
  ASSERT_EQ(taken.size(), (kBlocks + 1) * kBlockSize);
  for (std::size_t index = 0; index <= kBlocks; ++index)
    ASSERT_EQ(taken[index * kBlockSize], static_cast<float>(index));
  EXPECT_FALSE(take.has_overflowed());
}

TEST(TakeRecorder, KeepsABlockThatCameWhileTheRingWasReadForTheNextBlockOrTheEnd) {
  std::vector<float> block(480);
  const auto record = [&](TakeRecorder& take, float value) {
    std::ranges::fill(block, value);
    take.record({.format = {}, .bytes = std::as_bytes(std::span(block))});
  };
  const auto values = [](Samples taken) {
    std::vector<float> each;
    for (std::size_t start = 0; start < taken.size(); start += 480) each.push_back(taken[start]);
    return each;
  };

  for (const bool another_block_follows : {true, false}) {
    TakeRecorder take(48'000);
    record(take, 1);
    {
      const auto reading = take.hold_ring();
      record(take, 2);
    }
    ASSERT_EQ(take.size(), 480) << "the block found the ring free";
    if (another_block_follows) record(take, 3);
    take.settle();
    const std::vector<float> expected = another_block_follows ? std::vector<float>{1, 2, 3} : std::vector<float>{1, 2};
    EXPECT_EQ(values(take.drain()), expected);
  }
}

TEST_F(Capture, OnlyATakeWithoutAnySignalIsSilent) {
  const auto stream = start();
  feed({0, 0}, 24);
  feed({});
  EXPECT_FALSE(stream.is_silent_zero_trapped());
  feed({0, 0});
  EXPECT_TRUE(stream.is_silent_take());

  feed({2e-6f, -2e-6f});
  EXPECT_FLOAT_EQ(stream.rms_level(), 2e-6f);
  feed({0, 0}, 24);
  EXPECT_FALSE(stream.is_silent_zero_trapped());
  feed({0, 0});
  EXPECT_TRUE(stream.is_silent_zero_trapped());
  EXPECT_FALSE(stream.is_silent_take());
}

TEST_F(Capture, ShowsTheLastFifthOfASecondAsBars) {
  const auto stream = start({.sample_rate = 1000});
  EXPECT_THAT(stream.waveform_bars(2), ElementsAre(0, 0));
  for (const float level : {0.5f, 1.0f, 0.01f, 0.001f, 0.0f}) feed(std::vector(50, level));
  EXPECT_THAT(stream.waveform_bars(4), ElementsAre(1, FloatNear(14.0f / 48, 1e-4f), 0, 0));
  EXPECT_THAT(compute_waveform_bars(std::vector(5, 1.0f), 12), testing::AllOf(testing::SizeIs(12), Each(1)));
}

TEST_F(Capture, RemembersAStreamErrorAndGoesOn) {
  const tq_test::LogCapture log;
  auto stream = start();
  audio.report_error(kMicrophone, "overrun");
  EXPECT_TRUE(stream.has_stream_error());
  EXPECT_EQ(stream.last_stream_error(), "overrun");
  EXPECT_EQ(stream.take_stream_error(), "overrun");
  EXPECT_FALSE(stream.has_stream_error());
  EXPECT_THAT(log.text(), testing::HasSubstr("audio input stream error"));
  feed({0.5});
  EXPECT_THAT(stream.drain_mono_samples(), ElementsAre(0.5));
}

TEST_F(Capture, DrainsAsSpeechAndClosesTheMicrophone) {
  {
    auto stream = start({.sample_rate = 44'100});
    const auto quiet = sine(1000, 0.01, 44'100, 44'100);
    feed(quiet);
    const auto plain = must(stream.drain_16khz_mono());
    feed(quiet);
    const auto lifted = must(stream.drain_with_dsp({.whisper_mode = {true, 20, false}}));
    EXPECT_EQ(plain.size(), 16'000);
    EXPECT_NEAR(Level(lifted).peak() / Level(plain).peak(), 10, 0.5);
  }
  EXPECT_EQ(audio.running_streams(kMicrophone), 0);
}

TEST_F(Capture, TellsWhenTheFirstBlockArrivedAndNoLaterOne) {
  auto stream = start();
  feed({});
  EXPECT_EQ(stream.first_block_at(), std::nullopt);
  const auto before = std::chrono::steady_clock::now();
  feed({0.5});
  const auto first = stream.first_block_at();
  ASSERT_TRUE(first);
  EXPECT_GE(*first, before);
  EXPECT_LE(*first, std::chrono::steady_clock::now());
  feed({0.5});
  stream.drain_mono_samples();
  feed({0.5});
  EXPECT_EQ(stream.first_block_at(), first);
}

TEST_F(Capture, ABusyOwnerLosesWholeBlocksButNeverTheirOrder) {
  auto stream = start();
  feed(std::vector(10, 0.5f));
  std::atomic<bool> fed = false;
  const std::jthread device([&] {
    for (int block = 1; block <= 4000; ++block) feed(std::vector(10, static_cast<float>(block)));
    fed = true;
  });
  std::vector<float> take;
  for (bool last_round = false; !last_round;) {
    last_round = fed;
    stream.waveform_bars(12);
    take.append_range(stream.drain_mono_samples());
  }
  EXPECT_FALSE(take.empty());
  EXPECT_EQ(take.size() % 10, 0);
  EXPECT_TRUE(std::ranges::is_sorted(take));
}

}  // namespace
