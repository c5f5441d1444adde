#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tq_audio/dsp.hpp"

namespace tq_platform {
class AudioCapture;
class AudioStream;
struct InputDevice;
}  // namespace tq_platform

namespace tq_audio::capture {

/// What a take recorded after a point in it.
struct Recorded {
  Samples samples;
  /// How many samples after that point the ring had already overwritten: those before `samples`.
  std::size_t lost = 0;
};

/// Records one take from a microphone into a ring that holds its newest part. No call waits for the device, so the
/// owner may stop at any moment. Destroying it closes the microphone. Used by one thread at a time.
class AudioCaptureStream {
 public:
  /// `device_name` is a device's name or identifier, or else a part of a name, in any ASCII case; nothing or a blank
  /// is the default input. The ring holds 60 seconds unless told otherwise, and at least one.
  static AudioResult<AudioCaptureStream> start(tq_platform::AudioCapture& audio,
                                               const std::optional<std::string>& device_name = {},
                                               std::optional<std::uint32_t> ring_seconds = {});
  AudioCaptureStream(AudioCaptureStream&&) noexcept;
  ~AudioCaptureStream();

  const std::string& device_name() const { return device_name_; }
  std::uint32_t sample_rate() const { return sample_rate_; }

  /// Levels from 0 to 1 over the last 200 ms.
  std::vector<float> waveform_bars(std::size_t count) const;
  /// Of the latest block.
  float rms_level() const;
  /// The last 25 blocks were digital silence, as from a muted microphone. For the meter: a noise gate causes it too.
  bool is_silent_zero_trapped() const;
  /// Some block since the start was more than digital silence.
  bool has_had_signal() const;
  /// Trapped, and never had a signal: the take should be refused.
  bool is_silent_take() const { return is_silent_zero_trapped() && !has_had_signal(); }
  /// The take has outlasted the ring, so its start is being cut. Stays true.
  bool has_overflowed() const;

  /// When the device's first block reached the take: the moment from which it was really heard. On the steady clock,
  /// which all processes of the machine share. Nothing until then.
  std::optional<std::chrono::steady_clock::time_point> first_block_at() const;

  /// An error does not end the capture.
  bool has_stream_error() const;
  std::optional<std::string> last_stream_error() const;
  /// Also clears it.
  std::optional<std::string> take_stream_error();

  /// At the device's rate, and the ring is left as it is: what is copied now is the start of what a drain gives.
  Samples copy_mono_samples() const;
  Samples latest_mono_samples(std::size_t count) const;
  /// What followed the take's first `position` samples, as far as the ring still holds it. Costs only what it gives,
  /// however long the take.
  Recorded mono_samples_since(std::size_t position) const;
  std::size_t held_samples() const;

  /// Closes the microphone, after which the drains give all that it delivered, the last block too: one that came while
  /// the ring was being read waits beside it until the next block, which never comes now.
  void stop();

  /// Each empties the ring, and the capture goes on. The first gives the samples at the device's rate.
  Samples drain_mono_samples();
  AudioResult<Samples> drain_with_dsp(const dsp::WhisperDspProcessor& processor);
  AudioResult<Samples> drain_16khz_mono();

 private:
  struct Shared;
  AudioCaptureStream();

  std::string device_name_;
  std::uint32_t sample_rate_ = 0;
  std::unique_ptr<Shared> shared_;
  /// Last, so that its callbacks have ended before what they write to goes.
  std::unique_ptr<tq_platform::AudioStream> stream_;
};

/// Its name, else its identifier, else "Unknown Input Device".
std::string device_display_name(const tq_platform::InputDevice& device);

/// -54 dBFS and below is 0, -6 dBFS and above is 1.
std::vector<float> compute_waveform_bars(std::span<const float> samples, std::size_t count);

}  // namespace tq_audio::capture
