#pragma once

#include <string>
#include <string_view>

#include "state/vocabulary.hpp"

namespace tq_desktop {

/// Why a command failed, as the user reads it. The text is scrubbed when it is made, so no secret leaves in one.
class CommandError {
 public:
  explicit CommandError(std::string_view message);

  /// From any library's error, so that `TQ_TRY` passes one on.
  template <class Error>
    requires requires(const Error& error) { error.to_string(); }
  CommandError(const Error& error) : CommandError(std::string_view(error.to_string())) {}

  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

template <class T>
using CommandResult = Result<T, CommandError>;

inline std::unexpected<CommandError> refuse(std::string_view message) { return std::unexpected(CommandError(message)); }

}  // namespace tq_desktop
