#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "similarity.hpp"

namespace tq_context {

/// A typed or spoken name, with its spoken punctuation written out and its extension set apart.
struct ParsedQuery {
  explicit ParsedQuery(std::string_view query);

  /// Trimmed, and without its "@" or "at".
  std::string raw;
  /// It began with "@" or "at".
  bool is_explicit = false;
  /// It names a folder as well as a file.
  bool is_path = false;
  std::vector<std::string> tokens;
  /// The tokens joined, and that text's fingerprint.
  std::string compact;
  Fingerprint fingerprint;
  std::optional<std::string> extension;
};

}  // namespace tq_context
