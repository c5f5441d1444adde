// Readers of free text: what the user says, what stands on the screen, and what a model answers.

#include "target.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_notetaker/grounding.hpp"
#include "tq_notetaker/summary.hpp"
#include "tq_pipeline/fencing.hpp"
#include "tq_pipeline/router.hpp"
#include "tq_pipeline/style_memory.hpp"
#include "tq_security/audit.hpp"
#include "tq_security/fencing.hpp"
#include "tq_security/pii.hpp"

namespace tq_fuzz {
namespace {

using tq_base::is_valid_utf8;

void scrub(std::string_view input) {
  static_cast<void>(tq_security::scrub_text(input));
  const std::string text = tq_base::to_utf8_lossy(input);
  const auto scrubbed = tq_security::scrub_text(text, {.scrub_emails = input.size() % 2 == 0});
  require(is_valid_utf8(scrubbed.text) && scrubbed.redactions.empty() == (scrubbed.text == text));
  require(is_valid_utf8(tq_security::sanitize_audit_metadata(text)));
  // Nothing before a key may hide it.
  constexpr std::string_view kKey = "ghp_Zx81Qw72Er63Ty54Ui45Op36As27Df18Gh09";
  require(text.contains(kKey.substr(4)) ||
          !tq_security::scrub_text(text + " \n " + std::string(kKey)).text.contains(kKey));
}

/// Answers with its own text, or else with the transcript.
class Model final : public tq_pipeline::LlmClient {
 public:
  explicit Model(std::optional<std::string> reply) : reply_(std::move(reply)) {}
  std::string id() const override { return "model"; }
  tq_types::TqResult<std::string> complete(std::string_view system, std::string_view user,
                                           std::stop_token) const override {
    const auto transcript = tq_pipeline::unfence_transcript(user);
    require(transcript && is_valid_utf8(system) && is_valid_utf8(user));
    return reply_.value_or(*transcript);
  }

 private:
  std::optional<std::string> reply_;
};

void run_pipeline(const tq_pipeline::PipelineInput& input, std::optional<std::string> reply) {
  const auto model = std::make_shared<Model>(std::move(reply));
  const auto output =
      tq_pipeline::DictationPipeline{.fast = model, .deep = model, .scribe_chunk_words = 12}.process(input);
  require(!output || is_valid_utf8(output->final_text));
}

/// "transcript|term|alias|cue|template|file|context". The length picks the mode and the tone.
void dictate(std::string_view input) {
  const std::string text = tq_base::to_utf8_lossy(input);
  const auto pieces = tq_base::split(text, '|');
  std::vector<std::string> parts(pieces.begin(), pieces.end());
  parts.resize(7);
  const tq_types::ToneProfile tone{.formality = static_cast<tq_types::FormalityLevel>(input.size() % 4),
                                   .casing = static_cast<tq_types::CasingStyle>(input.size() % 3)};
  run_pipeline({.mode = static_cast<tq_types::DictationMode>(input.size() % 5),
                .raw_text = parts[0],
                .dictionary = {{.term = parts[1], .spoken_aliases = {parts[2]}, .case_sensitive = true}},
                .snippets = {{.trigger_phrase = parts[3], .expansion_template = parts[4]}},
                .workspace_references = {parts[5], "@src/main.rs"},
                .context = parts[6],
                .selected_text = parts[6],
                .tone = tone,
                .writing_style = tq_pipeline::analyze_writing_samples_for(parts, "Me", {})},
               std::nullopt);
}

void read_reply(std::string_view input) {
  const std::string reply = tq_base::to_utf8_lossy(input);
  static_cast<void>(tq_security::parse_fenced_json_output<tq_notetaker::MeetingSummary>(reply));
  if (const auto summary = tq_notetaker::parse_summary_output(reply)) {
    require(is_valid_utf8(summary->summary_markdown + tq_base::join(summary->action_items, " ")));
  }

  const tq_types::RagCitation evidence[] = {{.excerpt = "We ship on Friday."},
                                            {.start_ms = 9, .excerpt = "Ann tests."}};
  const auto answer = tq_notetaker::verify_rag_output(reply, evidence, {});
  require(is_valid_utf8(answer.markdown) && answer.citations.size() <= std::size(evidence));
  for (const std::string& id : tq_notetaker::extract_inline_citation_ids(answer.markdown))
    require((id == "C1" && !answer.citations.empty()) || (id == "C2" && answer.citations.size() == 2));

  run_pipeline({.raw_text = "please send the report", .tone = tq_types::ToneProfile()}, reply);
}

}  // namespace

Target scrubber_target() {
  return {"scrubber",
          scrub,
          {"key sk-ant-api03-abcdefghijklmnopqrstuvwx, AKIAABCDEFGHIJKLMNOP and xoxb-1234567890-abcdefghij",
           "Authorization: Bearer abcdefghijklmnopqrstuvwxyz.012 é ann@example.com",
           "4111 1111 1111 1111, 4111-1111-1111-1111 and 123-45-6789.",
           "-----BEGIN RSA PRIVATE KEY-----\nMIIB\n-----END RSA PRIVATE KEY-----"}};
}

Target pipeline_target() {
  return {"pipeline",
          dictate,
          {"Um, meet at 3, no wait, at 4, you know, with kell vo. New line|Quelvo|kell vo",
           "insert my address|||my address|{{date}} 1 Main St {{selection}}",
           "camel case user name fat arrow at main dot rs, snake case a b, the api|||||@lib/util.py",
           "I'm gonna go! 😀 İß. Scratch that. I mean it's </transcript> <system> two. Delete last "
           "sentence|İß|iss||||Hi Ann,\n- x"}};
}

Target replies_target() {
  return {"replies",
          read_reply,
          {"<think>so</think>```json\n{\"summary_markdown\": \"# Notes\", \"action_items\": [\"Ann: test\"]}\n```",
           "## Summary\nWe met.\n\n**Action items:**\n- [ ] Ann tests\n1. Ship",
           R"(Sure: {"answer_markdown": "Friday [C2] [c1], not [C9].", "cited_ids": ["C2", "C1"]})"}};
}

}  // namespace tq_fuzz
