#pragma once

#include <optional>
#include <string>

#include "tq_base/result.hpp"

namespace tarnwick_mcp {

/// What ends the program with status 1.
struct FatalError {
  std::string message;
  std::optional<std::string> cause;

  /// The report, for standard error.
  std::string to_string() const { return "Error: " + message + (cause ? "\n\nCaused by:\n    " + *cause : ""); }
};

template <class T>
using Outcome = tq_base::Result<T, FatalError>;

inline std::unexpected<FatalError> fatal(std::string message, std::optional<std::string> cause = std::nullopt) {
  return std::unexpected(FatalError{std::move(message), std::move(cause)});
}

}  // namespace tarnwick_mcp
