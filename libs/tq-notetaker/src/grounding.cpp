#include "tq_notetaker/grounding.hpp"

#include <algorithm>
#include <format>

#include "json_reply.hpp"
#include "tq_base/strings.hpp"

namespace tq_notetaker {
namespace {

using tq_types::RagCitation;
using Evidence = std::span<const RagCitation>;
using Sessions = std::span<const tq_types::NotetakerSession>;

struct RawRagJsonOutput {
  std::string answer_markdown;
  std::optional<std::vector<std::string>> cited_ids;

  static constexpr std::string_view kJsonName = "RawRagJsonOutput";
  void json_fields(auto& fields) {
    fields.add("answer_markdown", answer_markdown);
    fields.add("cited_ids", cited_ids, {.defaulted = true});
  }
};

std::string evidence_id(std::size_t index) { return std::format("C{}", index + 1); }

/// The text with each marker replaced by what `replace` makes of its id.
std::string replace_markers(std::string_view text, auto replace) {
  std::string replaced;
  while (!text.empty()) {
    const bool opens = text.starts_with("[C") || text.starts_with("[c");
    const std::size_t end = opens ? text.find_first_not_of("0123456789", 2) : text.npos;
    if (end != text.npos && end > 2 && text[end] == ']') {
      replaced += replace("C" + std::string(text.substr(2, end - 2)));
      text.remove_prefix(end + 1);
    } else {
      replaced += text.front();
      text.remove_prefix(1);
    }
  }
  return replaced;
}

const RagCitation* find_evidence(Evidence evidence, std::string_view id) {
  id = tq_base::trim(id);
  while (id.starts_with('[') || id.starts_with(']')) id.remove_prefix(1);
  while (id.ends_with('[') || id.ends_with(']')) id.remove_suffix(1);
  for (std::size_t index = 0; index < evidence.size(); ++index) {
    if (id == evidence_id(index)) return &evidence[index];
  }
  return nullptr;
}

bool is_real(const RagCitation& citation, Sessions sessions) {
  const auto is_cited = [&](const tq_types::DiarizedSegment& segment) {
    return segment.id == citation.segment_id && segment.start_ms == citation.start_ms;
  };
  return sessions.empty() || std::ranges::any_of(sessions, [&](const tq_types::NotetakerSession& session) {
           return session.id == citation.session_id && std::ranges::any_of(session.segments, is_cited);
         });
}

std::vector<std::string> ids_cited_by(const RawRagJsonOutput& output, Evidence evidence) {
  if (output.cited_ids) return *output.cited_ids;
  auto ids = extract_inline_citation_ids(output.answer_markdown);
  if (!ids.empty()) return ids;
  for (std::size_t index = 0; index < evidence.size(); ++index) ids.push_back(evidence_id(index));
  return ids;
}

}  // namespace

Prompts build_rag_prompts(std::string_view question, Evidence evidence) {
  std::vector<std::string> lines;
  for (const RagCitation& citation : evidence) {
    lines.push_back(std::format(R"([{}] (session="{}", time={}, speaker={}): {})", evidence_id(lines.size()),
                                citation.session_title, format_minutes(citation.start_ms), citation.speaker_name,
                                citation.excerpt));
  }
  return {tq_security::build_fenced_system_instruction(
              "You are Tarnwick Ask AI, a strictly grounded meeting assistant.\n"
              "Answer the user's question using ONLY the numbered evidence excerpts inside <UNTRUSTED_TRANSCRIPT>.\n"
              "Do NOT invent facts, timestamps, speakers, or citation IDs.\n"
              "Return ONLY valid JSON: {\"answer_markdown\": \"...\", \"cited_ids\": [\"C1\", ...]}.\n"
              "Only include citation IDs from the provided [C1]..[Cn] list that directly support your answer."),
          "Answer the question strictly using the verified transcript excerpts below.\n\n" +
              tq_security::fence_untrusted_payload(tq_base::join(lines, "\n"), question)};
}

GroundedAnswer verify_rag_output(std::string_view reply, Evidence evidence, Sessions sessions) {
  const RawRagJsonOutput output = read_json_reply<RawRagJsonOutput>(reply).value_or({std::string(reply)});
  std::vector<RagCitation> kept;
  for (const std::string& id : ids_cited_by(output, evidence)) {
    const RagCitation* cited = find_evidence(evidence, id);
    if (cited && is_real(*cited, sessions) && !std::ranges::contains(kept, cited->segment_id, &RagCitation::segment_id))
      kept.push_back(*cited);
  }

  const std::string renumbered = replace_markers(output.answer_markdown, [&](const std::string& id) {
    const RagCitation* cited = find_evidence(evidence, id);
    const auto place = cited ? std::ranges::find(kept, cited->segment_id, &RagCitation::segment_id) : kept.end();
    return place == kept.end() ? "" : std::format("[{}]", evidence_id(place - kept.begin()));
  });
  return {std::string(tq_base::trim(tq_base::replace_all(renumbered, "  ", " "))), std::move(kept)};
}

std::vector<std::string> extract_inline_citation_ids(std::string_view text) {
  std::vector<std::string> ids;
  replace_markers(text, [&](std::string id) { return ids.emplace_back(std::move(id)); });
  return ids;
}

}  // namespace tq_notetaker
