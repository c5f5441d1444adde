#include "tq_platform/linux/audio_capture.hpp"

#include <gmock/gmock.h>

#include <cstring>

#include "tq_base/guarded.hpp"
#include "tq_desktop_rig/sound_server.hpp"
#include "tq_test/check.hpp"

namespace {

using namespace std::chrono_literals;
using namespace tq_desktop_rig;
using namespace tq_platform;
using testing::ElementsAre;
using tq_test::error_text;
using tq_test::eventually;
using tq_test::must;

/// Keeps the first channel of a stream, and what else it reports.
struct Listener {
  StreamCallbacks callbacks() {
    return {.on_block = [this](const AudioBlock& block) { keep(block); },
            .on_error = [this](const std::string& message) { errors.lock()->push_back(message); },
            .on_device_changed = [this] { ++device_changes; }};
  }

  void keep(const AudioBlock& block) {
    const auto kept = samples.lock();
    for (std::size_t at = 0; at < block.bytes.size(); at += block.format.channels * sizeof(float)) {
      std::memcpy(&kept->emplace_back(), &block.bytes[at], sizeof(float));
    }
  }

  bool hears(double hertz) const { return strength_of(hertz, samples.copy(), 48000) > 0.3; }

  tq_base::Guarded<std::vector<float>> samples;
  tq_base::Guarded<std::vector<std::string>> errors;
  std::atomic<int> device_changes = 0;
};

struct PulseCapture : testing::Test {
  std::unique_ptr<AudioStream> record_microphone() {
    const auto device = must(capture->default_input_device());
    auto stream = must(capture->open_input(device, must(capture->default_format(device)), listener.callbacks()));
    must(stream->start());
    return stream;
  }

  SoundServer sound;
  std::unique_ptr<AudioCapture> capture = make_pulse_audio_capture(60s);
  Listener listener;
};

TEST_F(PulseCapture, OffersMicrophonesButNeverAMonitor) {
  const InputDevice microphone{"microphone", "Virtual Microphone"};
  EXPECT_THAT(must(capture->input_devices()), ElementsAre(microphone));
  EXPECT_EQ(capture->default_input_device(), microphone);
  EXPECT_EQ(must(capture->default_format(microphone)), (AudioFormat{48000, 1, SampleFormat::F32}));

  sound.unplug("microphone");
  EXPECT_EQ(capture->default_input_device(), std::nullopt);
  EXPECT_EQ(error_text(must(capture->open_input(microphone, {}, {}))->start()), "sound server: No such entity");
}

TEST_F(PulseCapture, RecordsUntilTheStreamIsDestroyed) {
  auto stream = record_microphone();
  sound.speak(tone(440, 0.5));
  EXPECT_TRUE(eventually([&] { return listener.hears(440); }));
  EXPECT_EQ(sound.recordings(), 1);

  stream.reset();
  EXPECT_TRUE(eventually([&] { return sound.recordings() == 0; }));
  EXPECT_THAT(listener.errors.copy(), ElementsAre());
}

TEST_F(PulseCapture, ReportsANewDefaultAndAnUnpluggedMicrophone) {
  sound.add_microphone("headset", "Headset");
  const auto stream = record_microphone();
  sound.pactl({"set-default-source", "headset"});
  EXPECT_TRUE(eventually([&] { return listener.device_changes == 1; }));

  sound.unplug("microphone");
  EXPECT_TRUE(eventually([&] { return listener.device_changes == 2; }));
  EXPECT_THAT(listener.errors.copy(), ElementsAre("the device was disconnected"));
}

TEST_F(PulseCapture, SystemAudioFollowsTheDefaultOutput) {
  sound.add_speakers("headphones");
  const auto stream = must(capture->open_system_audio({}, listener.callbacks()));
  must(stream->start());
  sound.pactl({"set-default-sink", "headphones"});
  EXPECT_TRUE(eventually([&] {
    sound.play(tone(1000, 0.4), "headphones");
    return listener.hears(1000);
  }));
}

TEST_F(PulseCapture, ALostServerIsAnErrorAndANewOneIsFound) {
  const auto stream = record_microphone();
  sound.crash();
  EXPECT_TRUE(eventually([&] { return listener.errors.copy().size() == 1; }));
  EXPECT_TRUE(eventually([&] { return error_text(capture->input_devices()) == "sound server: Connection refused"; }));

  const SoundServer restarted;
  EXPECT_TRUE(capture->default_input_device());
}

TEST_F(PulseCapture, AFrozenServerTimesOut) {
  sound.freeze();
  EXPECT_EQ(error_text(make_pulse_audio_capture(100ms)->input_devices()), "sound server: Timeout");
}

}  // namespace
