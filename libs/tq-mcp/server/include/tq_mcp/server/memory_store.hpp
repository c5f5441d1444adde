#pragma once

#include "tq_base/guarded.hpp"
#include "tq_mcp/server/store.hpp"
#include "tq_notetaker/rag.hpp"

namespace tq_mcp {

/// What is served without a database. Only the dictionary ever holds anything, and only until the process ends. Terms
/// that differ in ASCII case are one term.
class InMemoryMcpStore final : public McpServerStore {
 public:
  McpResult<std::vector<tq_types::NotetakerSession>> list_notes() const override { return {}; }
  McpResult<std::vector<tq_types::DictionaryEntry>> list_dictionary() const override { return dictionary_.copy(); }
  McpResult<tq_types::DictionaryEntry> add_dictionary_term(tq_types::DictionaryEntry entry,
                                                           const std::stop_token& stop) override;
  McpResult<std::vector<tq_types::Snippet>> list_snippets() const override { return {}; }
  McpResult<std::vector<tq_types::DictationRecord>> list_recent_history(std::size_t) const override { return {}; }
  McpResult<std::vector<tq_types::RagCitation>> search_notes(const tq_types::RagQuery& query,
                                                             const std::stop_token& stop) const override;

 private:
  const tq_notetaker::NotetakerRagEngine engine_;
  tq_base::Guarded<std::vector<tq_types::DictionaryEntry>> dictionary_;
};

}  // namespace tq_mcp
