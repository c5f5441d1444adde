#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "tq_storage/connection.hpp"
#include "tq_types/notetaker.hpp"

// Finds meeting segments by likeness and by keywords, and fuses the two rankings by reciprocal rank.
namespace tq_storage {

struct HybridSearchOptions {
  static constexpr float kDefaultRankConstant = 60;

  /// How many candidates each ranking fetches for every result wanted.
  std::size_t candidate_multiplier = 4;
  /// The default stands in for one that is not positive.
  float rank_constant = kDefaultRankConstant;
  float vector_weight = 1;
  float keyword_weight = 1;
};

/// Where each ranking put a segment, counted from 1.
struct CandidateRanks {
  std::optional<std::size_t> vector_rank;
  std::optional<std::size_t> keyword_rank;
  /// BM25: smaller is better.
  std::optional<double> keyword_score;
  /// Cosine distance; 1 where either vector is zero.
  std::optional<float> vector_distance;
};

struct RagSegmentHit : CandidateRanks {
  tq_base::Uuid segment_id;
  tq_base::Uuid session_id;
  std::string session_title;
  tq_base::Timestamp session_started_at;
  std::string speaker_name;
  std::string text;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  float score = 0;
};

/// The most distinct words of a question that the keyword ranking looks for. Those after them are ignored, so that a
/// pasted document costs no more than a question.
inline constexpr std::size_t kMaxQueryWords = 64;

/// The full-text query for any of the first `kMaxQueryWords` distinct words of `text`, in any case, none of which can
/// act as an operator. Nothing without a word.
std::optional<std::string> sanitize_fts5_query(std::string_view text);

/// The best `query.top_k`, best first, less those whose segment is gone. None is dropped for a low score. A question
/// without a word that the index keeps ranks the segments that hold its pieces as its keywords. `stop` is looked at
/// between the stages, and ends the search with an error.
TqResult<std::vector<RagSegmentHit>> hybrid_search_notetaker(Connection& db, const tq_types::RagQuery& query,
                                                             std::span<const float> query_embedding,
                                                             const HybridSearchOptions& options,
                                                             const std::stop_token& stop = {});

/// The same with the default options, each hit quoted whole.
TqResult<std::vector<tq_types::RagCitation>> hybrid_search_citations(Connection& db, const tq_types::RagQuery& query,
                                                                     std::span<const float> query_embedding,
                                                                     const std::stop_token& stop = {});

}  // namespace tq_storage
