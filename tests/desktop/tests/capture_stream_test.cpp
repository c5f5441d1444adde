#include <gmock/gmock.h>

#include "tq_audio/capture.hpp"
#include "tq_desktop_rig/sound_server.hpp"
#include "tq_platform/linux/audio_capture.hpp"
#include "tq_test/check.hpp"

namespace {

using namespace std::chrono_literals;
using namespace tq_desktop_rig;
using tq_audio::capture::AudioCaptureStream;
using tq_test::error_text;
using tq_test::eventually;
using tq_test::must;

struct CaptureStream : testing::Test {
  SoundServer sound;
  std::unique_ptr<tq_platform::AudioCapture> audio = tq_platform::make_pulse_audio_capture(60s);
};

TEST_F(CaptureStream, RecordsTheNamedMicrophoneAsSpeech) {
  sound.add_microphone("second", "USB Mic 2");
  sound.add_microphone("first", "USB Mic");
  auto stream = must(AudioCaptureStream::start(*audio, "usb mic", 120));
  sound.speak(tone(440, 0.5), "first");
  ASSERT_TRUE(eventually([&] { return stream.has_had_signal() && stream.is_silent_zero_trapped(); }));

  EXPECT_FALSE(stream.is_silent_take());
  EXPECT_NEAR(strength_of(440, must(stream.drain_16khz_mono()), 16'000), 0.5, 0.05);
  EXPECT_EQ(stream.last_stream_error(), std::nullopt);
}

TEST_F(CaptureStream, AMutedMicrophoneGivesASilentTake) {
  sound.pactl({"set-source-mute", "microphone", "1"});
  const auto stream = must(AudioCaptureStream::start(*audio));
  sound.speak(tone(440, 0.3));
  EXPECT_TRUE(eventually([&] { return stream.is_silent_take(); }));
}

TEST_F(CaptureStream, LosingTheMicrophoneIsAnErrorThatKeepsTheTake) {
  auto stream = must(AudioCaptureStream::start(*audio));
  sound.speak(tone(440, 0.3));
  ASSERT_TRUE(eventually([&] { return stream.has_had_signal() && stream.is_silent_zero_trapped(); }));
  sound.unplug("microphone");

  EXPECT_TRUE(eventually([&] { return stream.has_stream_error(); }));
  EXPECT_GT(strength_of(440, stream.drain_mono_samples(), stream.sample_rate()), 0.3);
  EXPECT_EQ(error_text(AudioCaptureStream::start(*audio)), "no audio input device available");
}

TEST_F(CaptureStream, NoSoundServerIsAClearError) {
  sound.crash();
  EXPECT_EQ(error_text(AudioCaptureStream::start(*audio)), "no audio input device available");
  EXPECT_THAT(error_text(AudioCaptureStream::start(*audio, "Headset")),
              testing::StartsWith("audio stream error: failed to enumerate input devices: sound server: "));
}

}  // namespace
