#include "meeting/summary.hpp"

#include <format>
#include <ranges>
#include <thread>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/fencing.hpp"

namespace tq_desktop::meeting {
namespace {

using tq_notetaker::MeetingSummary;
using tq_notetaker::NotetakerError;
using tq_types::DiarizedSegment;
using tq_types::NotetakerSession;
using Window = std::span<const DiarizedSegment>;

/// Small enough for a local model.
constexpr std::size_t kWindowChars = 7000;
constexpr std::size_t kCharsAroundSegment = 12;
constexpr std::size_t kQuotedSegments = 8;
constexpr std::size_t kQuotedChars = 220;

struct PartSummary {
  MeetingSummary summary;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
};

std::string format_time(std::uint64_t milliseconds) {
  const std::uint64_t seconds = milliseconds / 1000;
  if (seconds < 3600) return tq_notetaker::format_minutes(milliseconds);
  return std::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::vector<Window> split_into_windows(Window segments, std::size_t budget) {
  std::vector<Window> windows;
  std::size_t used = 0;
  for (const DiarizedSegment& segment : segments) {
    const std::size_t cost =
        tq_base::count_chars(segment.speaker.display_name) + tq_base::count_chars(segment.text) + kCharsAroundSegment;
    if (windows.empty() || used + cost > budget) {
      windows.emplace_back(&segment, 0);
      used = 0;
    }
    windows.back() = {windows.back().data(), &segment + 1};
    used += cost;
  }
  return windows;
}

tq_notetaker::Prompts build_merge_prompts(std::string_view title, std::span<const PartSummary> parts) {
  std::string listing;
  for (const auto& [index, part] : parts | std::views::enumerate) {
    listing += std::format("Part {} ({} - {}):\n{}\n", index + 1, format_time(part.start_ms), format_time(part.end_ms),
                           tq_base::trim(part.summary.summary_markdown));
    if (!part.summary.action_items.empty()) listing += "Action items:\n";
    for (const std::string& item : part.summary.action_items) listing += std::format("- {}\n", item);
    listing += '\n';
  }
  const std::string instruction = std::format(
      "You are Quelvo Notetaker, an accurate meeting summarization assistant.\n"
      "Meeting Title: {}\n"
      "You are given summaries and action items for consecutive parts of one meeting. Merge them into a single concise "
      "summary of the whole meeting and one deduplicated list of action items.\n"
      "Return ONLY valid JSON matching this schema:\n"
      "{{\"summary_markdown\": \"<concise markdown summary>\", \"action_items\": [\"<owner/action item>\"]}}\n"
      "Base every claim strictly on the provided part summaries. Do not invent facts or attendees.",
      title);
  return {tq_security::build_fenced_system_instruction(instruction),
          tq_security::fence_untrusted_payload(tq_base::trim_end(listing), std::nullopt)};
}

MeetingSummary concatenate_parts(std::span<const PartSummary> parts) {
  std::vector<std::string> sections;
  std::vector<std::string> items;
  for (const PartSummary& part : parts) {
    sections.push_back(std::format("**{} – {}**\n\n{}", format_time(part.start_ms), format_time(part.end_ms),
                                   tq_base::trim(part.summary.summary_markdown)));
    for (const std::string& item : part.summary.action_items) {
      const auto is_same = [&](const std::string& taken) { return tq_base::ascii::equals_ignoring_case(taken, item); };
      if (std::ranges::none_of(items, is_same)) items.push_back(item);
    }
  }
  return {tq_base::join(sections, "\n\n"), std::move(items)};
}

/// The model calls of one meeting, which give up when the time is spent or the caller stops.
class Summarizer {
 public:
  Summarizer(const NotetakerSession& session, const SummaryModel& model, std::stop_token give_up)
      : session_(session), model_(model), give_up_(std::move(give_up)) {}

  SummaryOutcome run() const {
    const std::vector<Window> windows = split_into_windows(session_.segments, kWindowChars);
    if (windows.size() <= 1) {
      auto summary = tq_notetaker::summarize_session(session_, *model_.provider, give_up_);
      return summary ? written(std::move(*summary)) : cut_short({}, summary.error());
    }

    std::vector<PartSummary> parts;
    for (const Window window : windows) {
      const NotetakerSession part{
          .title = std::format("{} (part {} of {})", session_.title, parts.size() + 1, windows.size()),
          .segments{window.begin(), window.end()}};
      auto summary = tq_notetaker::summarize_session(part, *model_.provider, give_up_);
      if (!summary) return cut_short(parts, summary.error());
      parts.push_back({std::move(*summary), window.front().start_ms, window.back().end_ms});
    }
    return written(merge(parts));
  }

 private:
  MeetingSummary merge(std::span<const PartSummary> parts) const {
    const auto prompts = build_merge_prompts(session_.title, parts);
    const auto reply = model_.provider->complete_prompt(prompts.system, prompts.user, give_up_);
    return tq_notetaker::parse_summary_output(reply.value_or("")).value_or(concatenate_parts(parts));
  }

  SummaryOutcome written(MeetingSummary summary, bool hollin_blocked = false) const {
    return {std::move(summary), std::string(model_.provider->id()), hollin_blocked};
  }

  SummaryOutcome cut_short(std::span<const PartSummary> parts, const NotetakerError& error) const {
    const bool hollin_blocked = error.kind == NotetakerError::NetworkPolicy;
    if (parts.empty()) return fallback_outcome(session_, reason_for(error), hollin_blocked);
    MeetingSummary summary = concatenate_parts(parts);
    summary.summary_markdown = std::format(
        "> **Partial AI summary.** It covers the meeting up to {}. {} The full transcript is saved below.\n\n{}",
        format_time(parts.back().end_ms), reason_for(error), summary.summary_markdown);
    return written(std::move(summary), hollin_blocked);
  }

  std::string reason_for(const NotetakerError& error) const {
    if (error.kind == NotetakerError::NetworkPolicy) {
      return std::format(
          "Hollin Mode blocked {} because the selected model does not run entirely on this Mac. Select a model stored "
          "locally to get AI summaries in Hollin Mode.",
          model_.label);
    }
    if (give_up_.stop_requested()) return std::format("{} did not finish summarizing in time.", model_.label);
    if (error.kind == NotetakerError::Inference && error.message.contains("no usable summary"))
      return std::format("{} did not return a usable summary.", model_.label);
    return std::format("{} could not summarize this meeting.", model_.label);
  }

  const NotetakerSession& session_;
  const SummaryModel& model_;
  std::stop_token give_up_;
};

}  // namespace

SummaryOutcome summarize_meeting(const NotetakerSession& session, const SummaryPlan& plan,
                                 std::chrono::milliseconds budget, const std::stop_token& stop) {
  if (!plan) return fallback_outcome(session, plan.error());
  std::stop_source give_up;
  const std::stop_callback when_stopped(stop, [&] { give_up.request_stop(); });
  const std::jthread deadline([&](const std::stop_token& finished) {
    if (tq_base::system_clock().sleep_for(budget, finished)) give_up.request_stop();
  });
  return Summarizer(session, *plan, give_up.get_token()).run();
}

SummaryOutcome fallback_outcome(const NotetakerSession& session, std::string_view reason, bool hollin_blocked) {
  std::string text =
      std::format("> **Not an AI summary.** {} The full transcript is saved below.", tq_base::trim(reason));
  if (!session.segments.empty()) text += "\n\n**Start of the transcript**\n";
  for (const DiarizedSegment& segment : session.segments | std::views::take(kQuotedSegments)) {
    const std::string_view quoted = tq_base::first_chars(segment.text, kQuotedChars);
    text += std::format("\n- [{}] {}: {}{}", format_time(segment.start_ms), segment.speaker.display_name, quoted,
                        quoted.size() < segment.text.size() ? "…" : "");
  }
  return {.summary{std::move(text)}, .hollin_blocked = hollin_blocked};
}

}  // namespace tq_desktop::meeting
