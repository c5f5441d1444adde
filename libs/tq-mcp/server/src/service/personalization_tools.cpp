#include <format>

#include "service/scrub.hpp"
#include "service/tools.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/clock.hpp"
#include "tq_base/unicode.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;
using tq_types::DictionaryEntry;
using tq_types::Snippet;

constexpr std::size_t kMaxTermChars = 200;
/// Every dictation loads the whole dictionary, so what one call may add is bounded.
constexpr std::size_t kMaxAliases = 32;

/// Whether a text holds the trimmed query, in any ASCII case. Without a query every text does.
auto matcher_for(const std::optional<std::string>& query) {
  return [wanted = tq_base::ascii::lowercased(tq_base::trim(query.value_or("")))](std::string_view text) {
    return tq_base::ascii::lowercased(text).contains(wanted);
  };
}

/// An e-mail address may be a term or an alias; a credential may not.
bool looks_secret(std::string_view text) {
  return !tq_security::scrub_text(text, {.scrub_emails = false}).redactions.empty();
}

ToolResult<std::string> checked_term(std::string_view text) {
  const std::string_view term = tq_base::trim(text);
  if (term.empty() || tq_base::count_chars(term) > kMaxTermChars) {
    return refuse("dictionary term must be between 1 and 200 characters");
  }
  if (looks_secret(term)) return refuse("dictionary term rejected: looks like a secret or sensitive credential");
  return std::string(term);
}

/// Trimmed, without the blank ones.
ToolResult<std::vector<std::string>> checked_aliases(const std::vector<std::string>& aliases) {
  std::vector<std::string> trimmed;
  for (const std::string& alias : aliases) {
    if (!tq_base::is_blank(alias)) trimmed.emplace_back(tq_base::trim(alias));
  }
  if (trimmed.size() > kMaxAliases) {
    return refuse(
        std::format("spoken_aliases must hold at most {} aliases, but holds {}", kMaxAliases, trimmed.size()));
  }
  for (const std::string& alias : trimmed) {
    if (tq_base::count_chars(alias) > kMaxTermChars) {
      return refuse(std::format("each of spoken_aliases must be between 1 and {} characters", kMaxTermChars));
    }
    if (looks_secret(alias)) {
      return refuse("spoken_aliases rejected: an alias looks like a secret or sensitive credential");
    }
  }
  return trimmed;
}

}  // namespace

ToolResult<Json> list_snippets(const ToolContext& context, const ListSnippetsParams& params) {
  TQ_TRY(auto snippets, context.store.list_snippets());
  if (params.enabled_only == true) std::erase_if(snippets, [](const Snippet& snippet) { return !snippet.enabled; });
  // Before the filter, which would otherwise let a client guess a secret one character at a time.
  const ScrubOptions options = scrub_options(context.store);
  for (Snippet& snippet : snippets) scrub_snippet(snippet, options);
  const auto matches = matcher_for(params.query);
  std::erase_if(snippets, [&](const Snippet& snippet) {
    return !matches(snippet.trigger_phrase) && !matches(snippet.expansion_template);
  });
  return Json::object({{"snippets", tq_base::to_json(snippets)}}).sorted();
}

ToolResult<Json> list_dictionary(const ToolContext& context, const ListDictionaryParams& params) {
  TQ_TRY(auto entries, context.store.list_dictionary());
  const auto matches = matcher_for(params.query);
  std::erase_if(entries, [&](const DictionaryEntry& entry) {
    return !matches(entry.term) && std::ranges::none_of(entry.spoken_aliases, matches);
  });
  if (params.limit && *params.limit < entries.size()) entries.resize(*params.limit);
  return Json::object({{"entries", tq_base::to_json(entries)}}).sorted();
}

ToolResult<Json> add_dictionary_term(const ToolContext& context, const AddDictionaryTermParams& params) {
  if (context.read_only) return refuse("read-only mode is active: add_dictionary_term is disabled");
  TQ_TRY(std::string term, checked_term(params.term));
  TQ_TRY(std::vector<std::string> aliases, checked_aliases(params.spoken_aliases.value_or({})));
  DictionaryEntry entry{.id = tq_base::Uuid::random(),
                        .term = std::move(term),
                        .spoken_aliases = std::move(aliases),
                        .case_sensitive = params.case_sensitive.value_or(false),
                        .source = tq_types::DictionarySource::Manual,
                        .frequency = 1,
                        .created_at = tq_base::system_clock().now()};
  // The store looks again, under its lock.
  if (context.stop.stop_requested()) return std::unexpected<ToolError>(write_stopped().error());
  TQ_TRY(const DictionaryEntry stored, context.store.add_dictionary_term(std::move(entry), context.stop));
  return tq_base::to_json(stored);
}

}  // namespace tq_mcp
