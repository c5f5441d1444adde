#pragma once

#include <string>
#include <utility>

#include "tq_base/result.hpp"

namespace tq_audio {

struct AudioError {
  enum class Kind { NoInputDevice, DeviceNotFound, Stream, Resample, WavCodec };
  using enum Kind;

  Kind kind;
  /// The requested name for `DeviceNotFound`; empty for `NoInputDevice`.
  std::string message;

  std::string to_string() const;

  bool operator==(const AudioError&) const = default;
};

template <class T>
using AudioResult = tq_base::Result<T, AudioError>;

inline std::unexpected<AudioError> fail(AudioError::Kind kind, std::string message = {}) {
  return std::unexpected(AudioError{kind, std::move(message)});
}

}  // namespace tq_audio
