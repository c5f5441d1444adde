#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace tq_platform {

enum class Direction { Output, Input };

struct MixerDevice {
  Direction direction{};
  std::uint32_t id = 0;
  auto operator<=>(const MixerDevice&) const = default;
};

/// 0 is the device as a whole, 1 and 2 its first two channels. A device may have controls for any of them.
using MixerChannel = std::uint32_t;

enum class MixerWrite {
  Done,
  /// The control is missing or read-only, or its device has gone.
  NotWritable,
  Failed,
};

/// The volume and mute controls of the sound devices. Safe from any thread; every call has a time limit. A read gives
/// nothing when there is no such control, or no sound server.
class Mixer {
 public:
  virtual ~Mixer() = default;

  virtual std::optional<MixerDevice> default_device(Direction direction) = 0;
  /// 1 is 100 %, as the desktop's slider shows it; a device may be turned up beyond that.
  virtual std::optional<float> volume(MixerDevice device, MixerChannel channel) = 0;
  virtual MixerWrite set_volume(MixerDevice device, MixerChannel channel, float volume) = 0;
  virtual std::optional<bool> is_muted(MixerDevice device, MixerChannel channel) = 0;
  virtual MixerWrite set_muted(MixerDevice device, MixerChannel channel, bool muted) = 0;
};

}  // namespace tq_platform
