#include "ranker.hpp"

#include <algorithm>
#include <tuple>

#include "tq_base/strings.hpp"

namespace tq_context {
namespace {

constexpr std::size_t kMaxRememberedTokens = 4096;

std::size_t spelling_hash(Tokens tokens) { return std::hash<std::string>{}(tq_base::join(tokens, "")); }

bool ranks_before(const Ranked& a, const Ranked& b) {
  if (a.score != b.score) return a.score > b.score;
  const auto tie_breakers = [](const Target* target) {
    std::string text = target->insert_text();
    return std::tuple(text.size(), std::move(text), target);
  };
  return tie_breakers(a.target) < tie_breakers(b.target);
}

}  // namespace

/// The best targets so far, in order, each insert text once.
class Ranker::Leaders {
 public:
  Leaders(std::size_t limit, float floor) : limit_(limit), floor_(std::max(floor, kCutOff)) {}

  /// A lower score can't get in.
  float bar() const { return ranked_.size() == limit_ ? ranked_.back().score : floor_; }

  void offer(const Ranked& newcomer) {
    if (newcomer.score < bar()) return;
    const auto namesake = std::ranges::find_if(ranked_, [&](const Ranked& leader) {
      return leader.target->text == newcomer.target->text &&
             leader.target->insert_text() == newcomer.target->insert_text();
    });
    if (namesake != ranked_.end()) {
      if (ranks_before(*namesake, newcomer)) return;
      ranked_.erase(namesake);
    }
    ranked_.insert(std::ranges::upper_bound(ranked_, newcomer, ranks_before), newcomer);
    if (ranked_.size() > limit_) ranked_.pop_back();
  }

  const std::vector<Ranked>& ranked() const { return ranked_; }

 private:
  std::size_t limit_;
  float floor_;
  std::vector<Ranked> ranked_;
};

Ranker::Ranker(const RepoIndex& index) {
  targets_.reserve(index.files.size() + index.symbols.size());
  for (const IndexedFile& file : index.files) targets_.emplace_back(file);
  for (const IndexedSymbol& symbol : index.symbols) targets_.emplace_back(symbol);
  hits_.resize(targets_.size());
  build_lookups();
}

void Ranker::build_lookups() {
  std::unordered_map<std::string_view, std::size_t> term_of_token;
  for (TargetId id = 0; id < targets_.size(); ++id) {
    const Target& target = targets_[id];
    for (const std::string& token : target.tokens) {
      const auto [term, is_new] = term_of_token.try_emplace(token, vocabulary_.size());
      if (is_new) vocabulary_.push_back({token, Fingerprint(token)});
      vocabulary_[term->second].targets.push_back(id);
    }
    // A file's own tokens lack its extension.
    by_spelling_.emplace_back(
        target.symbol ? spelling_hash(target.tokens) : spelling_hash(split_identifier_tokens(target.text)), id);
  }
  std::ranges::sort(by_spelling_);
}

std::optional<Ranked> Ranker::top(const ParsedQuery& query, float floor) {
  const std::vector<Ranked> ranked = rank(query, 1, floor);
  if (ranked.empty()) return std::nullopt;
  return ranked.front();
}

std::vector<AtCandidate> Ranker::candidates(const ParsedQuery& query, std::size_t limit) {
  std::vector<AtCandidate> candidates;
  for (const auto& [target, points] : rank(query, limit, kCutOff)) candidates.push_back(target->to_candidate(points));
  return candidates;
}

std::vector<Ranked> Ranker::rank(const ParsedQuery& query, std::size_t limit, float floor) {
  if (limit == 0 || (query.tokens.empty() && !query.extension)) return {};

  Leaders leaders(limit, floor);
  const TargetIds hit = count_hits(query);
  score_promising(query, hit, leaders);
  if (score_ceiling(query, 0) >= leaders.bar()) {
    TargetIds missed;
    for (TargetId id = 0; id < targets_.size(); ++id) {
      if (hits_[id] == 0) missed.push_back(id);
    }
    score_promising(query, missed, leaders);
  }
  for (const TargetId id : hit) hits_[id] = 0;
  return leaders.ranked();
}

Ranker::TargetIds Ranker::count_hits(const ParsedQuery& query) {
  TargetIds hit;
  const auto add = [&](TargetId id, std::size_t hits) {
    if (hits_[id] == 0) hit.push_back(id);
    hits_[id] += hits;
  };
  for (const std::string& token : query.tokens) {
    for (const TargetId id : targets_matching(token)) add(id, 1);
  }
  // A target that is spelt like the query can win without any matching token, so it counts as matching them all.
  for (const std::size_t hash : {spelling_hash(query.tokens), spelling_hash(split_identifier_tokens(query.raw))}) {
    const auto alike = std::ranges::equal_range(by_spelling_, hash, {}, [](const auto& entry) { return entry.first; });
    for (const auto& entry : alike) add(entry.second, query.tokens.size() + 1);
  }
  return hit;
}

const Ranker::TargetIds& Ranker::targets_matching(const std::string& token) {
  if (const auto known = matching_.find(token); known != matching_.end()) return known->second;
  if (matching_.size() == kMaxRememberedTokens) matching_.clear();

  const Fingerprint fingerprint(token);
  TargetIds& ids = matching_[token];
  for (const Term& term : vocabulary_) {
    const bool may_be_close = jaro_winkler_ceiling(fingerprint, term.fingerprint) >= kFuzzyTokenSimilarity;
    if (matches_literally(token, term.token) || (may_be_close && matches_fuzzily(token, term.token))) {
      ids.append_range(term.targets);
    }
  }
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  return ids;
}

void Ranker::score_promising(const ParsedQuery& query, const TargetIds& ids, Leaders& leaders) const {
  std::size_t least_hits = 0;
  while (least_hits < query.tokens.size() && score_ceiling(query, least_hits) < leaders.bar()) ++least_hits;

  std::vector<std::pair<float, TargetId>> promising;
  for (const TargetId id : ids) {
    if (hits_[id] < least_hits) continue;
    const float ceiling = score_ceiling(query, targets_[id], hits_[id]);
    if (ceiling >= leaders.bar()) promising.emplace_back(ceiling, id);
  }
  // Taking the likeliest first raises the bar early.
  std::ranges::sort(promising, std::greater{});
  for (const auto& [ceiling, id] : promising) {
    if (ceiling < leaders.bar()) break;
    leaders.offer({&targets_[id], score(query, targets_[id])});
  }
}

std::vector<AtCandidate> suggest_candidates(std::string_view query, const RepoIndex& index, std::size_t limit) {
  return Ranker(index).candidates(ParsedQuery(query), limit);
}

}  // namespace tq_context
