#pragma once

#include "tq_types/error.hpp"

namespace tq_types {

/// "kind: what failed", without what follows the next colon. There an engine's error quotes a program or a server,
/// which may repeat the user's words: fit to show them, but not to keep in a log.
inline std::string error_for_log(const TqError& error) {
  const std::string text = error.to_string();
  return text.substr(0, text.find(": ", text.find(": ") + 1));
}

}  // namespace tq_types
