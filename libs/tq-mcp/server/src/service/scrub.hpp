#pragma once

#include "tq_mcp/server/store.hpp"
#include "tq_security/pii.hpp"

// What is taken out of each record before it leaves the server.
namespace tq_mcp {

using tq_security::ScrubOptions;

ScrubOptions scrub_options(const McpServerStore& store);
std::string scrubbed(std::string_view text, const ScrubOptions& options);

void scrub_session(tq_types::NotetakerSession& session, const ScrubOptions& options);
void scrub_citation(tq_types::RagCitation& citation, const ScrubOptions& options);
void scrub_answer(tq_types::RagAnswer& answer, const ScrubOptions& options);
void scrub_snippet(tq_types::Snippet& snippet, const ScrubOptions& options);
/// The raw transcript goes altogether.
void scrub_dictation(tq_types::DictationRecord& record, const ScrubOptions& options);

}  // namespace tq_mcp
