#pragma once

#include <span>

#include "tq_notetaker/summary.hpp"

// The model sees the evidence numbered [C1], [C2] … in order, and may cite nothing else.
namespace tq_notetaker {

Prompts build_rag_prompts(std::string_view question, std::span<const tq_types::RagCitation> evidence);

struct GroundedAnswer {
  /// Its marker [Cn] stands for the n-th of `citations`.
  std::string markdown;
  std::vector<tq_types::RagCitation> citations;
};

/// Keeps the citations that name real evidence from a real segment, and drops every other marker. A reply that cites
/// nothing at all cites all the evidence. With no sessions, the evidence is taken on trust.
GroundedAnswer verify_rag_output(std::string_view reply, std::span<const tq_types::RagCitation> evidence,
                                 std::span<const tq_types::NotetakerSession> sessions);

/// "C1" for each "[C1]" or "[c1]", repeats included.
std::vector<std::string> extract_inline_citation_ids(std::string_view text);

}  // namespace tq_notetaker
