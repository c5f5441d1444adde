#include "tq_pipeline/chunking.hpp"

#include <span>

#include "tokens.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {
namespace {

using Words = std::span<const std::string_view>;

/// A mark inside a word ("3.5", "example.com") ends nothing.
std::vector<std::size_t> sentence_lengths(Words words) {
  std::vector<std::size_t> lengths;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (at == 0 || ends_with_any(words[at - 1], kSentenceMarks) || between(words[at - 1], words[at]).contains('\n')) {
      lengths.push_back(0);
    }
    ++lengths.back();
  }
  return lengths;
}

std::vector<std::size_t> chunk_lengths(Words words, std::size_t chunk_words) {
  std::vector<std::size_t> lengths;
  std::size_t room = 0;
  for (std::size_t sentence : sentence_lengths(words)) {
    if (sentence <= room) {
      lengths.back() += sentence;
      room -= sentence;
      continue;
    }
    // The pieces of an overlong sentence share their chunks with no other.
    room = sentence <= chunk_words ? chunk_words - sentence : 0;
    for (; sentence > 0; sentence -= lengths.back()) lengths.push_back(std::min(sentence, chunk_words));
  }
  return lengths;
}

}  // namespace

WordChunks chunk_text_by_words(std::string_view text, std::size_t chunk_words, std::size_t max_chunks) {
  const std::vector<std::string_view> words = tq_base::split_whitespace(text);
  WordChunks result;
  Words rest = words;
  for (const std::size_t length : chunk_lengths(words, std::max(chunk_words, 1uz))) {
    if (result.chunks.size() == std::max(max_chunks, 1uz)) break;
    result.chunks.push_back(tq_base::join(rest.first(length), " "));
    rest = rest.subspan(length);
  }
  result.overflow = tq_base::join(rest, " ");
  return result;
}

}  // namespace tq_pipeline
