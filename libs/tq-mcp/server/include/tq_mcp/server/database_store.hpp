#pragma once

#include "tq_base/clock.hpp"
#include "tq_mcp/server/store.hpp"
#include "tq_notetaker/embedding.hpp"
#include "tq_storage/db.hpp"

namespace tq_mcp {

/// The application's database. Every call reads the privacy policy afresh, and serves no meeting or dictation that the
/// policy would no longer keep, purged or not.
class SqlCipherMcpStore final : public McpServerStore {
 public:
  explicit SqlCipherMcpStore(tq_storage::StoragePool pool, const tq_base::Clock& clock = tq_base::system_clock())
      : pool_(std::move(pool)), clock_(clock) {}

  /// Of the 200 newest.
  McpResult<std::vector<tq_types::NotetakerSession>> list_notes() const override;
  McpResult<std::vector<tq_types::DictionaryEntry>> list_dictionary() const override;
  /// Terms that differ in case are two terms.
  McpResult<tq_types::DictionaryEntry> add_dictionary_term(tq_types::DictionaryEntry entry,
                                                           const std::stop_token& stop) override;
  McpResult<std::vector<tq_types::Snippet>> list_snippets() const override;
  McpResult<std::vector<tq_types::DictationRecord>> list_recent_history(std::size_t limit) const override;
  /// Expired meetings are taken out after the cut to `top_k`, so there can be fewer.
  McpResult<std::vector<tq_types::RagCitation>> search_notes(const tq_types::RagQuery& query,
                                                             const std::stop_token& stop) const override;
  /// True when the policy cannot be read.
  bool scrub_emails() const override;

 private:
  const tq_storage::StoragePool pool_;
  const tq_base::Clock& clock_;
  const tq_notetaker::DeterministicEmbedder embedder_;
};

}  // namespace tq_mcp
