#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tq_pipeline {

/// Together they hold every word of the text, in order and joined by single spaces.
struct WordChunks {
  std::vector<std::string> chunks;
  /// The words for which no chunk was left.
  std::string overflow;
};

/// Cuts between sentences, and inside one only when it is longer than a chunk. A limit of 0 counts as 1.
WordChunks chunk_text_by_words(std::string_view text, std::size_t chunk_words, std::size_t max_chunks);

}  // namespace tq_pipeline
