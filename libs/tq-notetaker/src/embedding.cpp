#include "tq_notetaker/embedding.hpp"

#include <cmath>
#include <cstdint>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_notetaker {
namespace {

constexpr float kTermWeight = 1.0f;
constexpr float kTrigramWeight = 0.35f;
constexpr float kPairWeight = 0.7f;
constexpr double kZeroNorm = 1e-12;

/// FNV-1a over the pieces, as one stream.
std::uint64_t hash_of(std::initializer_list<std::string_view> pieces) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const std::string_view piece : pieces) {
    for (const unsigned char byte : piece) hash = (hash ^ byte) * 0x100000001b3;
  }
  return hash;
}

void add_feature(Embedding& vector, std::uint64_t hash, float weight) {
  vector[hash % vector.size()] += hash >> 63 ? -weight : weight;
}

void add_trigrams(Embedding& vector, std::string_view term) {
  std::size_t start = 0;
  for (std::size_t end = tq_base::first_chars(term, 2).size(); end < term.size();) {
    end += tq_base::first_char(term.substr(end)).size_in_bytes;
    add_feature(vector, hash_of({"c:", term.substr(start, end - start)}), kTrigramWeight);
    start += tq_base::first_char(term.substr(start)).size_in_bytes;
  }
}

void normalize(Embedding& vector) {
  double squares = 0;
  for (const double component : vector) squares += component * component;
  const double norm = std::sqrt(squares);
  if (norm <= kZeroNorm) return;
  for (float& component : vector) component = static_cast<float>(component / norm);
}

}  // namespace

NotetakerResult<std::vector<Embedding>> EmbeddingProvider::embed_batch(std::span<const std::string> texts) const {
  std::vector<Embedding> vectors;
  vectors.reserve(texts.size());
  for (const std::string& text : texts) {
    TQ_TRY(auto vector, embed(text));
    vectors.push_back(std::move(vector));
  }
  return vectors;
}

Embedding DeterministicEmbedder::embed_sync(std::string_view text) const {
  Embedding vector(dimensions_);
  const auto terms = tokenize_terms(text);
  for (const std::string& term : terms) {
    add_feature(vector, hash_of({"u:", term}), kTermWeight);
    add_trigrams(vector, term);
  }
  for (std::size_t next = 1; next < terms.size(); ++next)
    add_feature(vector, hash_of({"b:", terms[next - 1], "_", terms[next]}), kPairWeight);
  normalize(vector);
  return vector;
}

std::vector<std::string> tokenize_terms(std::string_view text) {
  std::vector<std::string> terms;
  std::string term;
  const auto end_term = [&] {
    if (!term.empty() && tq_base::first_char(term).size_in_bytes < term.size()) terms.push_back(term);
    term.clear();
  };
  while (!text.empty()) {
    const auto [value, size] = tq_base::first_char(text);
    if (tq_base::ascii::is_alphanumeric(value)) {
      term += tq_base::ascii::to_lower(text.front());
    } else if (tq_base::is_alphanumeric(value)) {
      // One character at a time, so that no letter's form depends on its neighbours.
      term += tq_base::to_lowercase(text.substr(0, size));
    } else {
      end_term();
    }
    text.remove_prefix(size);
  }
  end_term();
  return terms;
}

float cosine_similarity(std::span<const float> a, std::span<const float> b) {
  if (a.size() != b.size()) return 0;
  double dot = 0, squares_a = 0, squares_b = 0;
  for (std::size_t index = 0; index < a.size(); ++index) {
    const double x = a[index], y = b[index];
    dot += x * y;
    squares_a += x * x;
    squares_b += y * y;
  }
  const double norms = std::sqrt(squares_a) * std::sqrt(squares_b);
  return norms > kZeroNorm ? static_cast<float>(dot / norms) : 0;
}

}  // namespace tq_notetaker
