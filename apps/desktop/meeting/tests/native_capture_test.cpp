// The recorder on the native module, whose buffers overflow and whose streams fail, with a speech engine on the wire.

#include "meeting_rig.hpp"
#include "tq_platform/scripted/backend.hpp"

namespace tq_desktop::meeting {
namespace {

using Source = tq_platform::ScriptedAudioCapture::Source;

class NativeCapture : public testing::Test {
 protected:
  explicit NativeCapture(RecorderSettings settings = {.tick = 2ms})
      : rig({.bridge = tq_os_bridge::create_default_bridge(), .recorder = settings}) {
    const std::string id =
        add_cloud_connection(rig.state(), tq_types::CloudProviderKind::OpenAi, engine.url("/v1").text());
    rig.state().provider_selection.lock()->active_stt_provider_id = id;
  }
  ~NativeCapture() override { slow.open(); }

  void start() {
    rig.ok("start_notetaker_recording", R"({"input": {"title": "Plan", "capture_mode": "mic_and_system_dual_track"}})");
  }
  std::string status_error() { return rig.ok("get_notetaker_recording_status")["error"].dump(); }
  NotetakerSession stored() {
    rig.restart();
    return must(tq_base::from_json<NotetakerSession>(rig.ok("list_notetaker_sessions")[0]));
  }

  void feed(Source source, const std::vector<float>& samples) {
    platform.audio_capture->feed(source, samples, tq_platform::AudioFormat{.sample_rate = 16'000});
  }
  /// Each takes two seconds, and makes a chunk that ends 700 ms in.
  void say(int sentences) {
    std::vector<float> sentence(32'000);
    std::fill_n(sentence.begin(), 8000, 0.3f);
    while (sentences-- > 0) feed(Source::Microphone, sentence);
  }

  std::size_t open_streams() const {
    return platform.audio_capture->running_streams(Source::Microphone) +
           platform.audio_capture->running_streams(Source::SystemAudio);
  }

  const tq_platform::ScriptedBackend platform = tq_platform::ScriptedBackend::install();
  /// Holds up the engine's second answer.
  Gate slow;
  std::atomic<int> requests = 0;
  const tq_test::LoopbackServer engine{[this, pass = slow.passage()](const auto&) {
    if (++requests == 2) pass();
    return tq_test::WireReply{.body = R"({"text": "words"})"};
  }};
  CoreRig rig;
};

TEST_F(NativeCapture, ASlowEngineLosesOnlyWhatOverflowsAndLaterTimesStayTrue) {
  start();
  say(2);
  ASSERT_TRUE(slow.is_reached());
  say(58);
  ASSERT_TRUE(eventually([&] { return status_error().contains("Some audio is being lost"); }));
  slow.open();
  rig.ok("stop_notetaker_recording");

  const NotetakerSession meeting = stored();
  ASSERT_GE(meeting.segments.size(), 32u);
  EXPECT_EQ(meeting.segments.back().end_ms, 118'700u);
  EXPECT_THAT(*meeting.summary_markdown,
              StartsWith(std::format("> **Missing audio.** About {} s of", 2 * (60 - meeting.segments.size()))));
}

TEST_F(NativeCapture, OneLostTrackEndsTheRecordingAndKeepsTheWordsThatWereCutOff) {
  start();
  feed(Source::SystemAudio, std::vector(8000, 0.3f));
  platform.audio_capture->report_error(Source::SystemAudio, "unplugged");
  ASSERT_TRUE(eventually([&] { return status_error() != "null"; }));
  EXPECT_THAT(status_error(), HasSubstr("Audio capture stopped: System audio capture stopped (unplugged). The "));
  EXPECT_EQ(open_streams(), 0u);
  EXPECT_EQ(stored().segments.size(), 1u);
}

TEST_F(NativeCapture, ACancelBreaksOffTheUploadAndLeavesNoAudioForTheNextMeeting) {
  start();
  say(20);
  ASSERT_TRUE(slow.is_reached());
  rig.ok("cancel_notetaker_recording");
  EXPECT_EQ(open_streams(), 0u);

  start();
  EXPECT_THAT(rig.error("stop_notetaker_recording"), StartsWith("No audio was captured"));
  EXPECT_EQ(requests, 2);
}

TEST_F(NativeCapture, QuittingStillUploadsWhatWasJustSaid) {
  start();
  feed(Source::Microphone, std::vector(8000, 0.3f));
  EXPECT_EQ(stored().segments.size(), 1u);
}

struct ImpatientNativeCapture : NativeCapture {
  ImpatientNativeCapture() : NativeCapture({.tick = 2ms, .quit_patience = 20ms}) {}
};

TEST_F(ImpatientNativeCapture, QuittingBreaksOffTheUploadAndCountsWhatWasStillBuffered) {
  start();
  say(20);
  ASSERT_TRUE(slow.is_reached());
  const NotetakerSession meeting = stored();
  EXPECT_EQ(meeting.segments.size(), 1u);
  EXPECT_THAT(*meeting.summary_markdown, StartsWith("> **Incomplete transcript.** 19 section(s)"));
}

}  // namespace
}  // namespace tq_desktop::meeting
