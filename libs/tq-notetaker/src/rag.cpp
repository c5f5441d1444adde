#include "tq_notetaker/rag.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <tuple>

#include "tq_base/unicode.hpp"
#include "tq_notetaker/grounding.hpp"

namespace tq_notetaker {
namespace {

using tq_types::RagCitation;
using tq_types::RagQuery;

constexpr std::size_t kDefaultTopK = 5;
constexpr float kKeywordShare = 0.45f;
constexpr float kLikenessShare = 0.55f;

struct Candidate {
  const tq_types::NotetakerSession* session;
  const tq_types::DiarizedSegment* segment;
  float score = 0;
};

std::vector<Candidate> candidates_in(NotetakerRagEngine::Sessions sessions, const RagQuery& query) {
  std::vector<Candidate> candidates;
  for (const auto& session : sessions) {
    if (query.session_id && *query.session_id != session.id) continue;
    for (const auto& segment : session.segments) {
      if (!tq_base::is_blank(segment.text)) candidates.push_back({&session, &segment});
    }
  }
  return candidates;
}

/// BM25, scaled so that the best document has 1.
std::vector<float> keyword_scores(std::string_view question, std::span<const std::string> documents) {
  const auto terms = documents | std::views::transform(tokenize_terms) | std::ranges::to<std::vector>();
  DocumentFrequencies query_terms;
  for (std::string& term : tokenize_terms(question)) query_terms.emplace(std::move(term), 0);
  std::size_t total_terms = 0;
  for (const auto& document : terms) {
    total_terms += document.size();
    for (auto& [term, frequency] : query_terms) frequency += std::ranges::contains(document, term);
  }

  const float average_length = std::max(static_cast<float>(total_terms) / static_cast<float>(terms.size()), 1.0f);
  std::vector<float> scores;
  for (const auto& document : terms)
    scores.push_back(compute_bm25(query_terms, document, terms.size(), average_length));
  if (const float best = std::ranges::max(scores); best > 0) {
    for (float& score : scores) score /= best;
  }
  return scores;
}

std::vector<RagCitation> best_of(std::vector<Candidate> candidates, std::size_t count) {
  std::ranges::stable_sort(candidates, {}, [](const Candidate& one) {
    return std::tuple(-one.score, one.session->id, one.segment->start_ms);
  });
  candidates.resize(std::min(count, candidates.size()));
  std::vector<RagCitation> citations;
  for (const auto& [session, segment, score] : candidates) {
    citations.push_back({session->id, session->title, segment->id, segment->speaker.display_name, segment->start_ms,
                         segment->text, score});
  }
  return citations;
}

}  // namespace

std::string document_text(const tq_types::DiarizedSegment& segment) {
  return segment.speaker.display_name + " " + segment.text;
}

float compute_bm25(const DocumentFrequencies& query_terms, std::span<const std::string> document_terms,
                   std::size_t document_count, float average_length) {
  const auto documents = static_cast<float>(document_count), length = static_cast<float>(document_terms.size());
  float score = 0;
  for (const auto& [term, containing] : query_terms) {
    const auto tf = static_cast<float>(std::ranges::count(document_terms, term)), df = static_cast<float>(containing);
    if (tf == 0 || document_count == 0) continue;
    const float idf = std::log((documents - df + 0.5f) / (df + 0.5f) + 1.0f);
    score += tf * 2.2f / (tf + 1.2f * (0.25f + 0.75f * length / average_length)) * idf;
  }
  return score;
}

NotetakerRagEngine NotetakerRagEngine::with_storage_backend(std::shared_ptr<const NoteRagStore> store) && {
  store_ = std::move(store);
  return std::move(*this);
}

NotetakerResult<std::vector<RagCitation>> NotetakerRagEngine::retrieve_citations(const RagQuery& query,
                                                                                 Sessions sessions) const {
  const std::string_view question = tq_base::trim(query.question);
  if (question.empty()) return fail(NotetakerError::Validation, "RAG query question must not be empty");
  TQ_TRY(const Embedding asked, embedder_->embed(question));
  if (sessions.empty() && store_) return store_->search_segments(query, asked);
  const auto candidates = candidates_in(sessions, query);
  if (candidates.empty()) return {};

  std::vector<std::string> documents;
  for (const Candidate& candidate : candidates) documents.push_back(document_text(*candidate.segment));
  TQ_TRY(const auto vectors, embedder_->embed_batch(documents));
  if (vectors.size() != documents.size())
    return fail(NotetakerError::Embedding, "the embedder did not give one vector for each text");
  const auto keywords = keyword_scores(question, documents);

  std::vector<Candidate> relevant;
  for (const auto& [candidate, vector, keyword] : std::views::zip(candidates, vectors, keywords)) {
    const float likeness = std::max(cosine_similarity(asked, vector), 0.0f);
    const float score = kKeywordShare * keyword + kLikenessShare * likeness;
    if (score >= min_score_ && (likeness > 0 || keyword > 0))
      relevant.push_back({candidate.session, candidate.segment, score});
  }
  return best_of(std::move(relevant), query.top_k == 0 ? kDefaultTopK : query.top_k);
}

NotetakerResult<tq_types::RagAnswer> NotetakerRagEngine::ask_notes(const RagQuery& query, Sessions sessions,
                                                                   const tq_types::LlmProvider& provider,
                                                                   std::stop_token stop) const {
  TQ_TRY(const auto evidence, retrieve_citations(query, sessions));
  GroundedAnswer answer{std::string(kNoRelevantSegments)};
  if (!evidence.empty()) {
    const Prompts prompts = build_rag_prompts(query.question, evidence);
    TQ_TRY(const auto reply,
           provider.complete_prompt(prompts.system, prompts.user, stop).transform_error(NotetakerError::from));
    answer = verify_rag_output(reply, evidence, sessions);
  }
  return tq_types::RagAnswer{query.question, std::move(answer.markdown), std::move(answer.citations),
                             std::string(provider.id())};
}

}  // namespace tq_notetaker
