#pragma once

#include "tq_types/error.hpp"

namespace tq_notetaker {

struct NotetakerError {
  enum class Kind { Session, Transcription, Inference, Storage, Embedding, Validation, NetworkPolicy };
  using enum Kind;

  Kind kind;
  std::string message;

  static NotetakerError from(const tq_types::TqError& error);
  std::string to_string() const;
  bool operator==(const NotetakerError&) const = default;
};

template <class T>
using NotetakerResult = tq_base::Result<T, NotetakerError>;

inline std::unexpected<NotetakerError> fail(NotetakerError::Kind kind, std::string message) {
  return std::unexpected(NotetakerError{kind, std::move(message)});
}

}  // namespace tq_notetaker
