#include "service/scrub.hpp"

namespace tq_mcp {
namespace {

void scrub(std::string& text, const ScrubOptions& options) { text = scrubbed(text, options); }

}  // namespace

ScrubOptions scrub_options(const McpServerStore& store) { return {.scrub_emails = store.scrub_emails()}; }

std::string scrubbed(std::string_view text, const ScrubOptions& options) {
  return tq_security::scrub_text(text, options).text;
}

void scrub_session(tq_types::NotetakerSession& session, const ScrubOptions& options) {
  scrub(session.title, options);
  if (session.summary_markdown) scrub(*session.summary_markdown, options);
  for (std::string& item : session.action_items) scrub(item, options);
  for (tq_types::DiarizedSegment& segment : session.segments) scrub(segment.text, options);
}

void scrub_citation(tq_types::RagCitation& citation, const ScrubOptions& options) {
  scrub(citation.session_title, options);
  scrub(citation.excerpt, options);
}

void scrub_answer(tq_types::RagAnswer& answer, const ScrubOptions& options) {
  scrub(answer.question, options);
  scrub(answer.answer_markdown, options);
  for (tq_types::RagCitation& citation : answer.citations) scrub_citation(citation, options);
}

void scrub_snippet(tq_types::Snippet& snippet, const ScrubOptions& options) {
  scrub(snippet.expansion_template, options);
}

void scrub_dictation(tq_types::DictationRecord& record, const ScrubOptions& options) {
  record.raw_transcript.clear();
  scrub(record.final_text, options);
}

}  // namespace tq_mcp
