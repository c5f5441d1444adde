#include <format>

#include "service/scrub.hpp"
#include "service/tools.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;
using tq_base::Uuid;
using tq_types::RagCitation;
using tq_types::RagQuery;

constexpr std::uint64_t kDefaultCitations = 5;
constexpr std::uint64_t kMaxCitations = 50;

/// Why `text`, which is no UUID, is none.
std::string uuid_fault(std::string_view text) {
  constexpr std::size_t kGroupLengths[] = {8, 4, 4, 4, 12};
  if (text.starts_with("urn:uuid:")) {
    text.remove_prefix(9);
  } else if (text.starts_with('{') && text.ends_with('}')) {
    text = text.substr(1, text.size() - 2);
  }
  if (const std::size_t place = text.find_first_not_of("0123456789abcdefABCDEF-"); place != text.npos) {
    return std::format("invalid character: found `{}` at {}", tq_base::first_chars(text.substr(place), 1), place + 1);
  }
  const auto groups = tq_base::split(text, '-');
  if (groups.size() == 1) return std::format("invalid length: found {}", text.size());
  if (groups.size() != 5) return std::format("invalid group count: expected 5, found {}", groups.size());
  std::size_t group = 0;
  while (group < 4 && groups[group].size() == kGroupLengths[group]) ++group;
  return std::format("invalid group length in group {}: expected {}, found {}", group + 1, kGroupLengths[group],
                     groups[group].size());
}

ToolResult<std::optional<Uuid>> session_filter(const std::optional<std::string>& session_id) {
  const std::string_view text = session_id ? tq_base::trim(*session_id) : "";
  if (text.empty()) return std::nullopt;
  if (const auto id = Uuid::parse(text)) return id;
  return refuse(std::format("invalid session_id UUID '{}': {}", text, uuid_fault(text)));
}

ToolResult<RagQuery> normalised_query(std::string_view field, std::string_view text,
                                      const std::optional<std::string>& session_id,
                                      std::optional<std::uint64_t> top_k) {
  if (tq_base::is_blank(text)) return refuse(std::format("{} must not be empty", field));
  if (const std::size_t chars = tq_base::count_chars(text); chars > kMaxQueryChars) {
    return refuse(std::format("{} must be at most {} characters long, but has {}", field, kMaxQueryChars, chars));
  }
  TQ_TRY(const auto session, session_filter(session_id));
  return RagQuery{.question = std::string(tq_base::trim(text)),
                  .session_id = session,
                  .top_k = std::clamp<std::uint64_t>(top_k.value_or(kDefaultCitations), 1, kMaxCitations)};
}

/// A search tells its scores with the digits of a double.
Json with_wide_score(const RagCitation& citation) {
  Json json = tq_base::to_json(citation);
  json.set("score", double{citation.score});
  return json;
}

}  // namespace

ToolResult<Json> search_notes(const ToolContext& context, const SearchNotesParams& params) {
  TQ_TRY(const RagQuery query, normalised_query("query", params.query, params.session_id, params.top_k));
  TQ_TRY(auto citations, context.store.search_notes(query, context.stop));
  const ScrubOptions options = scrub_options(context.store);
  Json found = Json::array();
  for (RagCitation& citation : citations) {
    scrub_citation(citation, options);
    found.push_back(with_wide_score(citation));
  }
  return Json::object({{"query", scrubbed(query.question, options)}, {"citations", std::move(found)}}).sorted();
}

ToolResult<Json> ask_notes(const ToolContext& context, const AskNotesParams& params) {
  TQ_TRY(RagQuery query, normalised_query("question", params.question, params.session_id, params.top_k));
  TQ_TRY(auto answer, context.store.ask_notes(std::move(query), context.stop));
  scrub_answer(answer, scrub_options(context.store));
  return tq_base::to_json(answer);
}

}  // namespace tq_mcp
