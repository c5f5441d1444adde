#pragma once

#include "tq_types/error.hpp"

namespace tq_types {

/// "kind: what failed", without what follows the next colon. There an engine's error quotes a program or a server,
/// which may repeat the user's words: fit to show them, but not to keep in a log. A sentence written for the user has
/// no kind in front, and its first colon begins the quote.
inline std::string error_for_log(const TqError& error) {
  const std::string text = error.to_string();
  const std::size_t first_colon = text.find(": ");
  if (text == error.message) return text.substr(0, first_colon);
  return text.substr(0, text.find(": ", first_colon + 1));
}

}  // namespace tq_types
