#include "tq_storage/rag.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <format>
#include <map>
#include <set>
#include <tuple>

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_storage {
namespace {

using tq_types::RagCitation;
using tq_types::RagQuery;

constexpr std::size_t kMinCandidates = 20;
constexpr std::size_t kLargestSize = std::numeric_limits<std::size_t>::max();

/// By segment id.
using Candidates = std::map<std::string, CandidateRanks>;

struct FusedCandidate {
  std::string segment_id;
  CandidateRanks ranks;
  float score;
};

std::size_t candidate_count(std::size_t limit, std::size_t multiplier) {
  multiplier = std::max<std::size_t>(multiplier, 1);
  return limit > kLargestSize / multiplier ? kLargestSize : std::max(limit * multiplier, kMinCandidates);
}

/// What both rankings ask for: ?1 is what to match, ?2 how many, and ?3 the meeting, if there is one.
struct RankingScope {
  std::size_t count;
  std::optional<tq_base::Uuid> session_id;

  std::string_view session_clause() const { return session_id ? "AND session_id = ?3" : ""; }

  Parameters parameters(SqlValue match) const {
    Parameters values{std::move(match), count};
    if (session_id) values.emplace_back(*session_id);
    return values;
  }
};

TqResult<void> rank_by_vector(Connection& db, Blob embedding, const RankingScope& scope, Candidates& candidates) {
  const std::string sql = std::format(
      "SELECT segment_id, distance FROM notetaker_vec WHERE embedding MATCH ?1 AND k = ?2 {} ORDER BY distance",
      scope.session_clause());
  std::size_t rank = 0;
  return db.for_each_row(sql, scope.parameters(std::move(embedding)), [&](const Row& row) -> TqResult<void> {
    std::string segment_id;
    std::optional<float> distance;
    TQ_CHECK(row.read(segment_id, distance));
    // A text without terms embeds to zeros, which have no direction and so no distance.
    CandidateRanks& ranks = candidates[segment_id];
    ranks.vector_rank = ++rank;
    ranks.vector_distance = distance.value_or(1.0f);
    return {};
  });
}

TqResult<void> add_keyword_rank(const Row& row, std::size_t rank, Candidates& candidates) {
  std::string segment_id;
  double score = 0;
  TQ_CHECK(row.read(segment_id, score));
  CandidateRanks& ranks = candidates[segment_id];
  ranks.keyword_rank = rank;
  ranks.keyword_score = score;
  return {};
}

TqResult<void> rank_by_words(Connection& db, const std::string& words, const RankingScope& scope,
                             Candidates& candidates) {
  const std::string sql = std::format(
      "SELECT segment_id, bm25(notetaker_fts) AS bm25_rank FROM notetaker_fts WHERE notetaker_fts MATCH ?1 {} "
      "ORDER BY bm25_rank ASC LIMIT ?2",
      scope.session_clause());
  std::size_t rank = 0;
  return db.for_each_row(sql, scope.parameters(words),
                         [&](const Row& row) { return add_keyword_rank(row, ++rank, candidates); });
}

/// The pieces between blanks, each once, as many as a question may hold.
std::vector<std::string> distinct_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::set<std::string> seen;
  for (const std::string_view piece : tq_base::split_whitespace(text)) {
    if (pieces.size() == kMaxQueryWords) break;
    if (seen.insert(std::string(piece)).second) pieces.emplace_back(piece);
  }
  return pieces;
}

/// For a question that the index keeps no word of ("🔥"): the segments that hold its pieces, those that hold the
/// most first. The "score" is minus the number of pieces held, so that smaller is better as with BM25.
TqResult<void> rank_by_pieces(Connection& db, std::string_view question, const RankingScope& scope,
                              Candidates& candidates) {
  const std::vector<std::string> pieces = distinct_pieces(question);
  if (pieces.empty()) return {};
  Parameters parameters = scope.parameters(pieces.front());
  std::string held = "(instr(text, ?1) > 0)";
  for (std::size_t index = 1; index < pieces.size(); ++index) {
    parameters.emplace_back(pieces[index]);
    held += std::format(" + (instr(text, ?{}) > 0)", parameters.size());
  }
  const std::string sql = std::format(
      "SELECT segment_id, -1.0 * held FROM (SELECT segment_id, session_id, {} AS held FROM notetaker_fts) "
      "WHERE held > 0 {} ORDER BY held DESC, segment_id LIMIT ?2",
      held, scope.session_clause());
  std::size_t rank = 0;
  return db.for_each_row(sql, parameters, [&](const Row& row) { return add_keyword_rank(row, ++rank, candidates); });
}

TqResult<void> rank_by_keywords(Connection& db, std::string_view question, const RankingScope& scope,
                                Candidates& candidates) {
  if (const auto words = sanitize_fts5_query(question)) return rank_by_words(db, *words, scope, candidates);
  return rank_by_pieces(db, question, scope, candidates);
}

bool has_direction(std::span<const float> embedding) {
  return std::ranges::any_of(embedding, [](float value) { return value != 0; });
}

std::unexpected<TqError> stopped() { return fail(TqError::Storage, "the search was stopped"); }

/// Interrupts the connection's statements once `stop` is requested, for as long as it lives: one statement over a
/// large meeting history can take longer than all the others.
class StatementInterrupter {
 public:
  StatementInterrupter(Connection& db, const std::stop_token& stop) : db_(db), stop_(stop) {
    if (stop_.stop_possible()) sqlite3_progress_handler(db_.handle(), kInstructionsPerCheck, is_stopped, &stop_);
  }
  ~StatementInterrupter() { sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr); }
  StatementInterrupter(const StatementInterrupter&) = delete;

 private:
  static constexpr int kInstructionsPerCheck = 10'000;

  static int is_stopped(void* stop) { return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0; }

  Connection& db_;
  std::stop_token stop_;
};

float fused_score(const CandidateRanks& ranks, const HybridSearchOptions& options) {
  const float k = options.rank_constant > 0 ? options.rank_constant : HybridSearchOptions::kDefaultRankConstant;
  const auto share = [k](float weight, std::optional<std::size_t> rank) {
    return rank ? weight / (k + static_cast<float>(*rank)) : 0.0f;
  };
  return share(options.vector_weight, ranks.vector_rank) + share(options.keyword_weight, ranks.keyword_rank);
}

std::size_t better_rank(const CandidateRanks& ranks) {
  return std::min(ranks.vector_rank.value_or(kLargestSize), ranks.keyword_rank.value_or(kLargestSize));
}

bool comes_before(const FusedCandidate& a, const FusedCandidate& b) {
  if (const auto by_score = std::strong_order(a.score, b.score); std::is_neq(by_score)) return std::is_gt(by_score);
  return std::forward_as_tuple(better_rank(a.ranks), a.segment_id) <
         std::forward_as_tuple(better_rank(b.ranks), b.segment_id);
}

std::vector<FusedCandidate> fuse(const Candidates& candidates, std::size_t limit, const HybridSearchOptions& options) {
  std::vector<FusedCandidate> fused;
  for (const auto& [segment_id, ranks] : candidates) fused.push_back({segment_id, ranks, fused_score(ranks, options)});
  std::ranges::sort(fused, comes_before);
  fused.resize(std::min(fused.size(), limit));
  return fused;
}

TqResult<RagSegmentHit> row_to_hit(const Row& row) {
  RagSegmentHit hit;
  TQ_CHECK(row.read(hit.segment_id, hit.session_id, hit.session_title, hit.session_started_at, hit.speaker_name,
                    hit.start_ms, hit.end_ms, hit.text));
  return hit;
}

TqResult<std::vector<RagSegmentHit>> look_up(Connection& db, const std::vector<FusedCandidate>& candidates,
                                             const std::stop_token& stop) {
  constexpr std::string_view kSql = R"(
      SELECT seg.id, seg.session_id, sess.title, sess.started_at,
             seg.speaker_display_name, seg.start_ms, seg.end_ms, seg.text
      FROM notetaker_segments seg JOIN notetaker_sessions sess ON sess.id = seg.session_id
      WHERE seg.id = ?1)";
  std::vector<RagSegmentHit> hits;
  for (const FusedCandidate& candidate : candidates) {
    if (stop.stop_requested()) return stopped();
    TQ_TRY(auto hit, db.query_optional(kSql, {candidate.segment_id}, row_to_hit));
    if (!hit) continue;
    static_cast<CandidateRanks&>(*hit) = candidate.ranks;
    hit->score = candidate.score;
    hits.push_back(std::move(*hit));
  }
  return hits;
}

TqResult<std::vector<RagSegmentHit>> find_hits(Connection& db, const RagQuery& query, Blob embedding,
                                               bool embedding_has_direction, const HybridSearchOptions& options,
                                               const std::stop_token& stop) {
  const RankingScope scope{candidate_count(query.top_k, options.candidate_multiplier), query.session_id};
  Candidates candidates;
  if (stop.stop_requested()) return stopped();
  TQ_CHECK(rank_by_keywords(db, query.question, scope, candidates));
  // Zeros have no direction: every segment would be as near as the next.
  if (embedding_has_direction || candidates.empty()) {
    if (stop.stop_requested()) return stopped();
    TQ_CHECK(rank_by_vector(db, std::move(embedding), scope, candidates));
  }
  if (stop.stop_requested()) return stopped();
  return look_up(db, fuse(candidates, query.top_k, options), stop);
}

}  // namespace

std::optional<std::string> sanitize_fts5_query(std::string_view text) {
  std::string spaced;
  for (const char32_t c : tq_base::decode_utf8(text)) {
    tq_base::append_char(spaced, c == '_' || tq_base::is_alphanumeric(c) ? c : U' ');
  }
  // The index folds case, and a word asked twice only costs more: each once keeps the query's cost linear.
  std::vector<std::string_view> words;
  std::set<std::string> seen;
  for (const std::string_view word : tq_base::split_whitespace(spaced)) {
    if (words.size() == kMaxQueryWords) break;
    if (seen.insert(tq_base::to_lowercase(word)).second) words.push_back(word);
  }
  if (words.empty()) return std::nullopt;
  return '"' + tq_base::join(words, R"(" OR ")") + '"';
}

TqResult<std::vector<RagSegmentHit>> hybrid_search_notetaker(Connection& db, const RagQuery& query,
                                                             std::span<const float> query_embedding,
                                                             const HybridSearchOptions& options,
                                                             const std::stop_token& stop) {
  TQ_TRY(std::string embedding, embedding_to_le_bytes(query_embedding));
  if (query.top_k == 0) return {};
  const StatementInterrupter interrupter(db, stop);
  auto hits = find_hits(db, query, {std::move(embedding)}, has_direction(query_embedding), options, stop);
  if (!hits && stop.stop_requested()) return stopped();
  return hits;
}

TqResult<std::vector<RagCitation>> hybrid_search_citations(Connection& db, const RagQuery& query,
                                                           std::span<const float> query_embedding,
                                                           const std::stop_token& stop) {
  TQ_TRY(auto hits, hybrid_search_notetaker(db, query, query_embedding, {}, stop));
  std::vector<RagCitation> citations;
  for (RagSegmentHit& hit : hits) {
    citations.push_back({.session_id = hit.session_id,
                         .session_title = std::move(hit.session_title),
                         .segment_id = hit.segment_id,
                         .speaker_name = std::move(hit.speaker_name),
                         .start_ms = hit.start_ms,
                         .excerpt = std::move(hit.text),
                         .score = hit.score});
  }
  return citations;
}

}  // namespace tq_storage
