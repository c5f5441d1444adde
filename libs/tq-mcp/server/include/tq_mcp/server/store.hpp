#pragma once

#include <stop_token>
#include <vector>

#include "tq_mcp/error.hpp"
#include "tq_types/dictation.hpp"
#include "tq_types/notetaker.hpp"
#include "tq_types/personalization.hpp"

namespace tq_mcp {

/// The data behind every tool and resource, as stored: scrubbing and refusing writes are the caller's work.
/// Safe from any thread.
class McpServerStore {
 public:
  virtual ~McpServerStore() = default;

  virtual McpResult<std::vector<tq_types::NotetakerSession>> list_notes() const = 0;
  virtual McpResult<std::vector<tq_types::DictionaryEntry>> list_dictionary() const = 0;
  /// A term that is there already is merged, by `merge_dictionary_entry`. Gives the entry as stored. Once `stop` is
  /// requested nothing is stored, and the answer is an error: it is looked at last, under the store's lock.
  virtual McpResult<tq_types::DictionaryEntry> add_dictionary_term(tq_types::DictionaryEntry entry,
                                                                   const std::stop_token& stop) = 0;
  virtual McpResult<std::vector<tq_types::Snippet>> list_snippets() const = 0;
  /// Newest first.
  virtual McpResult<std::vector<tq_types::DictationRecord>> list_recent_history(std::size_t limit) const = 0;
  /// Best first. Once `stop` is requested the search ends soon, with an error.
  virtual McpResult<std::vector<tq_types::RagCitation>> search_notes(const tq_types::RagQuery& query,
                                                                     const std::stop_token& stop) const = 0;
  /// The extractive answer from what `search_notes` finds.
  McpResult<tq_types::RagAnswer> ask_notes(tq_types::RagQuery query, const std::stop_token& stop) const;
  virtual bool scrub_emails() const { return false; }
};

/// Lists the excerpts under a fixed heading. No language model is involved.
tq_types::RagAnswer build_extractive_rag_answer(std::string question, std::vector<tq_types::RagCitation> citations);

/// The error of a write whose call was cancelled, or whose client has gone.
std::unexpected<McpError> write_stopped();

/// `stored` gains the aliases that it has in no ASCII case, and counts one more use. All else of it stays.
void merge_dictionary_entry(tq_types::DictionaryEntry& stored, const tq_types::DictionaryEntry& incoming);

}  // namespace tq_mcp
