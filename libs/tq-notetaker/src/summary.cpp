#include "tq_notetaker/summary.hpp"

#include <format>

#include "json_reply.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/fencing.hpp"

namespace tq_notetaker {
namespace {

using tq_base::trim;
using tq_base::ascii::lowercased;
using tq_base::ascii::starts_with_ignoring_case;

std::string without_blocks(std::string_view text, std::string_view tag_name) {
  const std::string opener = std::format("<{}>", tag_name), closer = std::format("</{}>", tag_name);
  const std::string searched = lowercased(text);
  std::string kept;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t start = searched.find(opener, from);
    kept += text.substr(from, start - from);
    const std::size_t end = searched.find(closer, start);
    from = end == text.npos ? text.size() : end + closer.size();
  }
  // Some servers leave the opening tag out.
  const std::size_t stray_closer = lowercased(kept).rfind(closer);
  return stray_closer == kept.npos ? kept : kept.substr(stray_closer + closer.size());
}

MeetingSummary tidied(const MeetingSummary& summary) {
  MeetingSummary tidy{std::string(trim(summary.summary_markdown))};
  for (const std::string& item : summary.action_items) {
    if (!tq_base::is_blank(item)) tidy.action_items.emplace_back(trim(item));
  }
  return tidy;
}

MeetingSummary read_markdown(std::string_view text) {
  MeetingSummary summary;
  std::vector<std::string_view> lines;
  bool under_actions = false;
  for (const std::string_view untrimmed : tq_base::split_lines(text)) {
    const std::string_view line = trim(untrimmed);
    if (starts_with_ignoring_case(line, "## action") || starts_with_ignoring_case(line, "### action") ||
        starts_with_ignoring_case(line, "action items")) {
      under_actions = true;
    } else if (under_actions && (line.starts_with("- ") || line.starts_with("* "))) {
      summary.action_items.emplace_back(line.substr(2));
    } else if (!line.empty()) {
      lines.push_back(line);
    }
  }
  summary.summary_markdown = tq_base::join(lines, "\n");
  return summary;
}

}  // namespace

std::string format_minutes(std::uint64_t milliseconds) {
  return std::format("{:02}:{:02}", milliseconds / 60'000, milliseconds / 1000 % 60);
}

std::string format_transcript_lines(const tq_types::NotetakerSession& session) {
  std::vector<std::string> lines;
  for (const auto& segment : session.segments) {
    lines.push_back(
        std::format("[{}] {}: {}", format_minutes(segment.start_ms), segment.speaker.display_name, segment.text));
  }
  return tq_base::join(lines, "\n");
}

Prompts build_summary_prompts(const tq_types::NotetakerSession& session) {
  const std::string instructions = std::format(
      "You are Tarnwick Notetaker, an accurate meeting summarization assistant.\n"
      "Meeting Title: {}\n"
      "Summarize the meeting transcript and extract concrete action items.\n"
      "Return ONLY valid JSON matching this schema:\n"
      "{{\"summary_markdown\": \"<concise markdown summary>\", \"action_items\": [\"<owner/action item>\"]}}\n"
      "Base every claim strictly on the transcript. Do not invent facts or attendees.",
      session.title);
  return {tq_security::build_fenced_system_instruction(instructions),
          tq_security::fence_untrusted_payload(format_transcript_lines(session))};
}

NotetakerResult<MeetingSummary> summarize_session(const tq_types::NotetakerSession& session,
                                                  const tq_types::LlmProvider& provider, std::stop_token stop) {
  if (session.segments.empty()) return MeetingSummary{"_No speech segments were recorded in this session._"};
  const Prompts prompts = build_summary_prompts(session);
  return provider.complete_prompt(prompts.system, prompts.user, stop)
      .transform_error(NotetakerError::from)
      .and_then(parse_summary_output);
}

NotetakerResult<MeetingSummary> parse_summary_output(std::string_view reply) {
  const std::string text = strip_reasoning_blocks(reply);
  const auto json = read_json_reply<MeetingSummary>(text);
  MeetingSummary summary = tidied(json ? *json : read_markdown(text));
  if (summary.summary_markdown.empty())
    return fail(NotetakerError::Inference, "the summary model returned no usable summary");
  return summary;
}

std::string strip_reasoning_blocks(std::string_view reply) {
  return std::string(trim(without_blocks(without_blocks(reply, "think"), "thinking")));
}

}  // namespace tq_notetaker
