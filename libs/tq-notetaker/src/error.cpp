#include "tq_notetaker/error.hpp"

#include <array>
#include <format>

namespace tq_notetaker {

NotetakerError NotetakerError::from(const tq_types::TqError& error) {
  using tq_types::TqError;
  switch (error.kind) {
    case TqError::AirGappedViolation: return {NetworkPolicy, error.to_string()};
    case TqError::Transcription: return {Transcription, error.message};
    case TqError::Inference: return {Inference, error.message};
    case TqError::Storage: return {Storage, error.message};
    case TqError::Validation: return {Validation, error.message};
    default: return {Session, error.to_string()};
  }
}

std::string NotetakerError::to_string() const {
  // A model server's own sentence for the user reads best alone, as it does everywhere else.
  if (kind == Inference && message == tq_types::TqError{tq_types::TqError::Inference, message}.to_string())
    return message;
  static constexpr std::array kAreas{"notetaker session", "transcription", "inference",     "storage",
                                     "embedding",         "validation",    "network policy"};
  return std::format("{} error: {}", kAreas[std::to_underlying(kind)], message);
}

}  // namespace tq_notetaker
