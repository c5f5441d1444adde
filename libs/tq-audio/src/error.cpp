#include "tq_audio/error.hpp"

namespace tq_audio {

std::string AudioError::to_string() const {
  switch (kind) {
    case NoInputDevice: return "no audio input device available";
    case DeviceNotFound: return "requested audio input device not found: " + message;
    case Stream: return "audio stream error: " + message;
    case Resample: return "resampling error: " + message;
    case WavCodec: return "WAV codec error: " + message;
  }
  std::unreachable();
}

}  // namespace tq_audio
