#pragma once

#include <unordered_map>

#include "scoring.hpp"

namespace tq_context {

struct Ranked {
  const Target* target;
  float score;
};

/// Answers many queries about one index, which must outlive it. The results are those of scoring every file and
/// symbol, but only those are scored that share enough tokens with the query to have a chance.
class Ranker {
 public:
  explicit Ranker(const RepoIndex& index);
  Ranker(const Ranker&) = delete;

  /// The best target, if it scores at least `floor`.
  std::optional<Ranked> top(const ParsedQuery& query, float floor);

  std::vector<AtCandidate> candidates(const ParsedQuery& query, std::size_t limit);

 private:
  using TargetId = std::uint32_t;
  using TargetIds = std::vector<TargetId>;
  class Leaders;

  /// A token of the index, and the targets that have it.
  struct Term {
    std::string_view token;
    Fingerprint fingerprint;
    TargetIds targets;
  };

  void build_lookups();
  std::vector<Ranked> rank(const ParsedQuery& query, std::size_t limit, float floor);
  /// Fills `hits_`, and gives the targets that got any.
  TargetIds count_hits(const ParsedQuery& query);
  const TargetIds& targets_matching(const std::string& token);
  void score_promising(const ParsedQuery& query, const TargetIds& ids, Leaders& leaders) const;

  std::vector<Target> targets_;
  std::vector<Term> vocabulary_;
  /// Sorted by the hash of each target's letters and digits.
  std::vector<std::pair<std::size_t, TargetId>> by_spelling_;
  /// The windows of a text overlap, so each token is asked about many times.
  std::unordered_map<std::string, TargetIds> matching_;
  /// For each target, how many of the query's tokens match one of its own. All zero between queries.
  std::vector<std::uint32_t> hits_;
};

}  // namespace tq_context
