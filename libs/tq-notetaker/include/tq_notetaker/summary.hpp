#pragma once

#include "tq_notetaker/error.hpp"
#include "tq_types/llm_provider.hpp"
#include "tq_types/notetaker.hpp"

namespace tq_notetaker {

struct MeetingSummary {
  std::string summary_markdown;
  std::vector<std::string> action_items;

  bool operator==(const MeetingSummary&) const = default;

  static constexpr std::string_view kJsonName = "MeetingSummary";
  void json_fields(auto& fields) {
    fields.add("summary_markdown", summary_markdown);
    fields.add("action_items", action_items, {.defaulted = true});
  }
};

struct Prompts {
  std::string system;
  std::string user;
};

/// "62:05": the minutes do not wrap.
std::string format_minutes(std::uint64_t milliseconds);

/// "[00:05] You: …" for each segment.
std::string format_transcript_lines(const tq_types::NotetakerSession& session);

Prompts build_summary_prompts(const tq_types::NotetakerSession& session);

/// One model call; none for a meeting without speech.
NotetakerResult<MeetingSummary> summarize_session(const tq_types::NotetakerSession& session,
                                                  const tq_types::LlmProvider& provider, std::stop_token stop);

/// Takes the JSON that was asked for, or else plain Markdown with a list under an "Action items" heading.
NotetakerResult<MeetingSummary> parse_summary_output(std::string_view reply);

/// Removes what a model thought aloud between "think" or "thinking" tags, even when one of the two tags is missing.
std::string strip_reasoning_blocks(std::string_view reply);

}  // namespace tq_notetaker
