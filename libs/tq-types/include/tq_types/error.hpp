#pragma once

#include <string>
#include <utility>

#include "tq_base/result.hpp"

namespace tq_types {

/// The error of the shared libraries and of the provider and platform interfaces. Only its text crosses a border.
struct TqError {
  enum class Kind {
    ContextBlocked,
    AirGappedViolation,
    ProviderConfig,
    Transcription,
    Inference,
    OsBridge,
    ModelValidation,
    Mcp,
    Storage,
    Validation,
  };
  using enum Kind;

  Kind kind;
  /// Empty for `AirGappedViolation`.
  std::string message;

  /// What the user sees: "storage error: disk full".
  std::string to_string() const;
  /// `Storage("disk full")`.
  std::string debug_text() const;

  bool operator==(const TqError&) const = default;
};

template <class T>
using TqResult = tq_base::Result<T, TqError>;

/// `return fail(TqError::Validation, "name must not be empty");`
inline std::unexpected<TqError> fail(TqError::Kind kind, std::string message = {}) {
  return std::unexpected(TqError{kind, std::move(message)});
}

}  // namespace tq_types
