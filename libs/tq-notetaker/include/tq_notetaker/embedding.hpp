#pragma once

#include <span>
#include <vector>

#include "tq_notetaker/error.hpp"

namespace tq_notetaker {

using Embedding = std::vector<float>;

inline constexpr std::size_t kEmbeddingDimensions = 384;

/// Safe from any thread.
class EmbeddingProvider {
 public:
  virtual ~EmbeddingProvider() = default;
  virtual std::string_view model_id() const = 0;
  virtual std::size_t dimensions() const = 0;
  virtual NotetakerResult<Embedding> embed(std::string_view text) const = 0;
  /// One for each text, in order, or the first failure.
  virtual NotetakerResult<std::vector<Embedding>> embed_batch(std::span<const std::string> texts) const;
};

/// Hashes a text's words, their trigrams and their pairs into a unit vector. Stored vectors are compared with new
/// ones, by both programs, so the result must never change by a single bit.
class DeterministicEmbedder final : public EmbeddingProvider {
 public:
  explicit DeterministicEmbedder(std::size_t dimensions = kEmbeddingDimensions) : dimensions_(dimensions) {}

  /// All zeros for a text without terms.
  Embedding embed_sync(std::string_view text) const;

  std::string_view model_id() const override { return "deterministic-hash-384"; }
  std::size_t dimensions() const override { return dimensions_; }
  NotetakerResult<Embedding> embed(std::string_view text) const override { return embed_sync(text); }

 private:
  std::size_t dimensions_;
};

/// The runs of two or more letters and digits, in lower case.
std::vector<std::string> tokenize_terms(std::string_view text);

/// 0 when the lengths differ or either vector is zero.
float cosine_similarity(std::span<const float> a, std::span<const float> b);

}  // namespace tq_notetaker
