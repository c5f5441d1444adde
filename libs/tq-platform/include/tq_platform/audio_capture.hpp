#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tq_base/result.hpp"

namespace tq_platform {

/// In the machine's byte order. `Other` is any format that callers need not decode.
enum class SampleFormat { I8, I16, I32, U8, U16, F32, F64, Other };

struct AudioFormat {
  std::uint32_t sample_rate = 48000;
  std::uint16_t channels = 1;
  SampleFormat sample_format = SampleFormat::F32;

  bool operator==(const AudioFormat&) const = default;
};

/// Interleaved frames, not necessarily aligned, valid only during the callback.
struct AudioBlock {
  AudioFormat format;
  std::span<const std::byte> bytes;
};

struct InputDevice {
  /// Stable across runs. Either text is empty when it cannot be read.
  std::string id;
  std::string name;

  bool operator==(const InputDevice&) const = default;
};

struct AudioFailure {
  std::string message;
  /// The sound system's own status; never 0.
  std::int32_t code = -1;

  std::string to_string() const { return message; }
};

template <class T>
using AudioResult = tq_base::Result<T, AudioFailure>;

/// Called one at a time on the sound system's thread, so none may wait, use `AudioCapture` or destroy the stream.
/// Any may be empty.
struct StreamCallbacks {
  /// Neither blocks nor allocates.
  std::function<void(const AudioBlock&)> on_block;
  std::function<void(const std::string& message)> on_error;
  /// The microphone has gone, or the default one is now another. Open a new stream to follow it.
  std::function<void()> on_device_changed;
};

/// Delivers nothing until it is started. Once it is destroyed, no callback runs or is still running.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual AudioFormat format() const = 0;
  virtual AudioResult<void> start() = 0;
};

/// Recording, from microphones and from what the machine plays. Safe from any thread. It outlives its streams.
class AudioCapture {
 public:
  virtual ~AudioCapture() = default;

  virtual AudioResult<std::vector<InputDevice>> input_devices() = 0;
  /// Nothing when there is no microphone, or no way to ask.
  virtual std::optional<InputDevice> default_input_device() = 0;
  virtual AudioResult<AudioFormat> default_format(const InputDevice& device) = 0;

  virtual AudioResult<std::unique_ptr<AudioStream>> open_input(const InputDevice& device, const AudioFormat& format,
                                                               StreamCallbacks callbacks) = 0;

  /// Follows the default output. The sound of `excluded_pids` is left out where the system can do that.
  virtual AudioResult<std::unique_ptr<AudioStream>> open_system_audio(std::span<const std::int32_t> excluded_pids,
                                                                      StreamCallbacks callbacks) = 0;
};

}  // namespace tq_platform
