#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq_pipeline {

struct DeveloperText {
  std::string text;
  /// The reference names that were written into the text, in its order and as they were given.
  std::vector<std::string> references;
};

/// Resolves file references, then writes out casing commands ("camel case user name"), spoken symbols ("fat arrow")
/// and acronyms.
DeveloperText normalize_dev_identifiers(std::string_view text, std::span<const std::string> reference_names);

/// "at main dot rs" becomes "@src/main.rs". A name is a path or a symbol, with or without its "@".
DeveloperText resolve_at_file_references(std::string_view text, std::span<const std::string> reference_names);

}  // namespace tq_pipeline
