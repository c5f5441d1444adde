#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tq_types/personalization.hpp"

namespace tq_pipeline {

struct DictionaryApplyResult {
  std::string text;
  /// The term of each replacement, in order.
  std::vector<std::string> replacements;
  std::uint32_t replacement_count = 0;
};

/// The personal dictionary, ready for look-ups. It copies what it needs, and is safe from any thread.
class DictionaryIndex {
 public:
  explicit DictionaryIndex(std::span<const tq_types::DictionaryEntry> entries);

  /// Writes terms in the place of their aliases, wrong cases and near misses. The white space around words stays as
  /// it is, and no phrase matches across a line break.
  DictionaryApplyResult apply(std::string_view text) const;

 private:
  class Tables;
  std::shared_ptr<const Tables> tables_;
};

/// The most frequent terms, joined by ", ", in at most `max_chars` characters.
std::string build_vocab_hint(std::span<const tq_types::DictionaryEntry> entries, std::size_t max_chars);

}  // namespace tq_pipeline
