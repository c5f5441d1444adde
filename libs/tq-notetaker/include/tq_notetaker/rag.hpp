#pragma once

#include <map>
#include <memory>

#include "tq_notetaker/embedding.hpp"
#include "tq_types/llm_provider.hpp"
#include "tq_types/notetaker.hpp"

namespace tq_notetaker {

inline constexpr float kDefaultMinScore = 0.05f;
inline constexpr std::string_view kNoRelevantSegments =
    "No relevant meeting transcript segments were found for that question.";

/// Searches meetings that are not at hand in memory. Safe from any thread.
class NoteRagStore {
 public:
  virtual ~NoteRagStore() = default;
  /// Ranked, and cut to size.
  virtual NotetakerResult<std::vector<tq_types::RagCitation>> search_segments(
      const tq_types::RagQuery& query, std::span<const float> query_embedding) const = 0;
};

/// Answers questions about meetings from their transcripts alone. It keeps nothing between questions.
class NotetakerRagEngine {
 public:
  using Sessions = std::span<const tq_types::NotetakerSession>;

  explicit NotetakerRagEngine(
      std::shared_ptr<const EmbeddingProvider> embedder = std::make_shared<DeterministicEmbedder>(),
      float min_score = kDefaultMinScore)
      : embedder_(std::move(embedder)), min_score_(min_score) {}

  /// The store is searched when no sessions are given.
  NotetakerRagEngine with_storage_backend(std::shared_ptr<const NoteRagStore> store) &&;

  /// The best segments first, by keywords and likeness together. A `top_k` of 0 means 5.
  NotetakerResult<std::vector<tq_types::RagCitation>> retrieve_citations(const tq_types::RagQuery& query,
                                                                         Sessions sessions) const;

  /// The model is not called when nothing relevant is found.
  NotetakerResult<tq_types::RagAnswer> ask_notes(const tq_types::RagQuery& query, Sessions sessions,
                                                 const tq_types::LlmProvider& provider,
                                                 std::stop_token stop = {}) const;

 private:
  std::shared_ptr<const EmbeddingProvider> embedder_;
  std::shared_ptr<const NoteRagStore> store_;
  float min_score_;
};

/// What is embedded and searched of a segment: who spoke, and what.
std::string document_text(const tq_types::DiarizedSegment& segment);

using DocumentFrequencies = std::map<std::string, std::size_t, std::less<>>;

/// `query_terms` holds each of the question's terms, with the number of documents that contain it.
float compute_bm25(const DocumentFrequencies& query_terms, std::span<const std::string> document_terms,
                   std::size_t document_count, float average_length);

}  // namespace tq_notetaker
