#include "tq_mcp/server/store.hpp"

#include <format>
#include <limits>
#include <set>

#include "tq_base/ascii.hpp"
#include "tq_notetaker/rag.hpp"

namespace tq_mcp {
namespace {

using tq_types::RagCitation;

std::string list_excerpts(const std::vector<RagCitation>& citations) {
  if (citations.empty()) return std::string(tq_notetaker::kNoRelevantSegments);
  std::string markdown = "Grounded meeting excerpts matching your query:";
  for (std::size_t number = 1; const RagCitation& citation : citations) {
    const std::uint64_t seconds = citation.start_ms / 1000;
    markdown += std::format("\n- [C{}] ({} {:02}:{:02}, {}): {}", number++, citation.session_title, seconds / 60,
                            seconds % 60, citation.speaker_name, citation.excerpt);
  }
  return markdown;
}

}  // namespace

McpResult<tq_types::RagAnswer> McpServerStore::ask_notes(tq_types::RagQuery query, const std::stop_token& stop) const {
  TQ_TRY(auto citations, search_notes(query, stop));
  return build_extractive_rag_answer(std::move(query.question), std::move(citations));
}

tq_types::RagAnswer build_extractive_rag_answer(std::string question, std::vector<RagCitation> citations) {
  return {.question = std::move(question),
          .answer_markdown = list_excerpts(citations),
          .citations = std::move(citations),
          .model_used = "deterministic-extractive"};
}

std::unexpected<McpError> write_stopped() {
  return fail(McpError::Storage, "the call was cancelled, or its client has gone: nothing was stored");
}

void merge_dictionary_entry(tq_types::DictionaryEntry& stored, const tq_types::DictionaryEntry& incoming) {
  std::set<std::string> known;
  for (const std::string& alias : stored.spoken_aliases) known.insert(tq_base::ascii::lowercased(alias));
  for (const std::string& alias : incoming.spoken_aliases) {
    if (known.insert(tq_base::ascii::lowercased(alias)).second) stored.spoken_aliases.push_back(alias);
  }
  if (stored.frequency < std::numeric_limits<std::uint32_t>::max()) ++stored.frequency;
}

}  // namespace tq_mcp
