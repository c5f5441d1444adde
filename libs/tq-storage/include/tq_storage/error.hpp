#pragma once

#include <string>

#include "tq_types/error.hpp"

namespace tq_storage {

using tq_types::TqError;
using tq_types::TqResult;

/// A failure below the repositories. Callers meet it only as the text of a `TqError::Storage`.
struct StorageError {
  enum class Kind { Database, Serialization, NotInitialized };
  using enum Kind;

  Kind kind;
  std::string message;

  std::string to_string() const;
  operator TqError() const { return {TqError::Storage, to_string()}; }
};

}  // namespace tq_storage
