#include <gmock/gmock.h>

#include <thread>

#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

using tq_os_bridge::create_default_bridge;
using tq_os_bridge::MeetingTrack;
using tq_test::error_text;
using tq_test::eventually;
using tq_test::must;

constexpr std::size_t kAllBuffered = 60 * 16'000;

TEST(Sound, SpeechAtTheMicrophoneAndAToneFromTheSpeakersArriveOnTheirOwnTracks) {
  const Desktop desktop;
  const Sound words = speech(clear_sentence);
  with_linux_backend(
      [&] {
        const auto bridge = create_default_bridge();
        const auto session = must(bridge->start_meeting_capture(true, true));
        ASSERT_TRUE(eventually([&] {
          return session->health().microphone.total_samples > 0 && session->health().system_audio.total_samples > 0;
        }));
        {
          const std::jthread speakers([&] { desktop.sound.play(tone(3100, 2)); });
          desktop.sound.speak(words);
        }
        session->stop();

        const auto microphone = must(session->read(MeetingTrack::Microphone, kAllBuffered)).samples;
        const auto system_audio = must(session->read(MeetingTrack::SystemAudio, kAllBuffered)).samples;
        EXPECT_GT(strength_of(3100, system_audio, 16'000), 0.3);
        EXPECT_LT(strength_of(3100, microphone, 16'000), 0.03);
        EXPECT_EQ(must(bridge->transcribe_pcm16k(microphone, "en-US", true)), clear_sentence);
        EXPECT_EQ(must(bridge->transcribe_meeting_chunk(std::vector(16'000, 0.0f), "en-US")).text, "");
        EXPECT_FALSE(bridge->on_device_stt_available("de-DE"));
      },
      patient_limits());
}

TEST(Sound, ADuckedVolumeIsRestoredAndAMutedMicrophoneIsNoticedAndUnmuted) {
  const Desktop desktop;
  desktop.sound.pactl({"set-sink-volume", "speakers", "80%"});
  with_linux_backend(
      [&] {
        const auto bridge = create_default_bridge();
        must(bridge->set_audio_ducking(true));
        EXPECT_EQ(desktop.sound.volume_percent(), 15);
        must(bridge->set_audio_ducking(false));
        EXPECT_EQ(desktop.sound.volume_percent(), 80);

        desktop.sound.pactl({"set-sink-volume", "speakers", "130%"});
        must(bridge->set_audio_ducking(true));
        EXPECT_EQ(desktop.sound.volume_percent(), 15);
        must(bridge->set_audio_ducking(false));
        EXPECT_EQ(desktop.sound.volume_percent(), 130);

        EXPECT_FALSE(bridge->is_mic_muted());
        desktop.sound.pactl({"set-source-mute", "microphone", "1"});
        EXPECT_TRUE(bridge->is_mic_muted());
        EXPECT_TRUE(bridge->unmute_mic());
        EXPECT_FALSE(bridge->is_mic_muted());
      },
      patient_limits());
}

TEST(Sound, WithNoSoundServerEveryCallFailsAndNoneHangs) {
  const Screen screen;
  with_linux_backend([&] {
    const auto bridge = create_default_bridge();
    EXPECT_THAT(error_text(bridge->start_meeting_capture(true, false)), testing::HasSubstr("icrophone"));
    EXPECT_THAT(error_text(bridge->start_meeting_capture(false, true)), testing::HasSubstr("PulseAudio"));
    EXPECT_FALSE(bridge->set_audio_ducking(true));
  });
}

}  // namespace
}  // namespace tq_desktop_rig
