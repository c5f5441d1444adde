#pragma once

#include <array>

#include "tq_base/json_record.hpp"

// The tools' arguments, as received. `kDescriptions` is what the input schema says of each field, in order.
namespace tq_mcp {

/// The longest question, in characters: an assistant may paste in a whole document, which no search needs.
inline constexpr std::size_t kMaxQueryChars = 4096;

struct SearchNotesParams {
  std::string query;
  std::optional<std::string> session_id;
  std::optional<std::uint64_t> top_k;

  TQ_JSON_RECORD(SearchNotesParams, query, session_id, top_k)
  static constexpr std::size_t kMaxTextChars = kMaxQueryChars;
  static constexpr std::array kDescriptions{
      "Natural-language search query over meeting transcripts.",
      "Optional meeting session UUID to restrict search to one session.",
      "Maximum number of matching citations to return (defaults to 5).",
  };
};

struct AskNotesParams {
  std::string question;
  std::optional<std::string> session_id;
  std::optional<std::uint64_t> top_k;

  TQ_JSON_RECORD(AskNotesParams, question, session_id, top_k)
  static constexpr std::size_t kMaxTextChars = kMaxQueryChars;
  static constexpr std::array kDescriptions{
      "Question to answer using grounded meeting transcript citations.",
      "Optional meeting session UUID to scope the question.",
      "Maximum number of supporting citations to retrieve (defaults to 5).",
  };
};

struct ListSnippetsParams {
  std::optional<bool> enabled_only;
  std::optional<std::string> query;

  TQ_JSON_RECORD(ListSnippetsParams, enabled_only, query)
  static constexpr std::array kDescriptions{
      "Filter to enabled snippets only (default: false).",
      "Optional case-insensitive substring filter over trigger phrase or expansion.",
  };
};

struct ListDictionaryParams {
  std::optional<std::string> query;
  std::optional<std::uint64_t> limit;

  TQ_JSON_RECORD(ListDictionaryParams, query, limit)
  static constexpr std::array kDescriptions{
      "Optional case-insensitive substring filter over terms and aliases.",
      "Optional cap on returned entries.",
  };
};

struct AddDictionaryTermParams {
  std::string term;
  std::optional<std::vector<std::string>> spoken_aliases;
  std::optional<bool> case_sensitive;

  TQ_JSON_RECORD(AddDictionaryTermParams, term, spoken_aliases, case_sensitive)
  static constexpr std::array kDescriptions{
      "Preferred canonical spelling to add to the Auto-Dictionary.",
      "Optional spoken/misheard aliases that should normalize to `term`.",
      "Whether matching should respect exact case (default: false).",
  };
};

}  // namespace tq_mcp
