#include "tq_mcp/server/memory_store.hpp"

#include "tq_base/ascii.hpp"

namespace tq_mcp {

using tq_types::DictionaryEntry;

McpResult<DictionaryEntry> InMemoryMcpStore::add_dictionary_term(DictionaryEntry entry, const std::stop_token& stop) {
  const auto dictionary = dictionary_.lock();
  if (stop.stop_requested()) return write_stopped();
  const auto stored = std::ranges::find_if(*dictionary, [&](const DictionaryEntry& known) {
    return tq_base::ascii::equals_ignoring_case(known.term, entry.term);
  });
  if (stored == dictionary->end()) return dictionary->emplace_back(std::move(entry));
  merge_dictionary_entry(*stored, entry);
  return *stored;
}

McpResult<std::vector<tq_types::RagCitation>> InMemoryMcpStore::search_notes(const tq_types::RagQuery& query,
                                                                             const std::stop_token&) const {
  auto citations = engine_.retrieve_citations(query, {});
  if (!citations) return fail(McpError::Storage, citations.error().to_string());
  return std::move(*citations);
}

}  // namespace tq_mcp
