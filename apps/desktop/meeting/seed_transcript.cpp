#include "meeting/seed_transcript.hpp"

#include <format>
#include <ranges>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop::meeting {
namespace {

using tq_notetaker::CaptureMode;
using tq_notetaker::SpeakerRole;
using tq_types::MeetingAudioSource;

constexpr std::size_t kMaxNameBytes = 32;
constexpr std::uint64_t kMsPerWord = 420;
constexpr std::uint64_t kMinSegmentMs = 1500;
constexpr std::uint64_t kPauseMs = 300;
constexpr float kConfidence = 0.94f;
constexpr std::size_t kOutlineLines = 5;
constexpr std::size_t kMaxActionItems = 5;
constexpr std::string_view kActionKeywords[] = {"todo", "action", "will ", "follow up", "send ", "ship "};

struct Line {
  std::string_view name;
  std::string_view text;
};

Line split_line(std::string_view line, CaptureMode mode) {
  if (const std::size_t colon = line.find(':'); colon != line.npos) {
    const Line split{tq_base::trim(line.substr(0, colon)), tq_base::trim(line.substr(colon + 1))};
    if (!split.name.empty() && split.name.size() <= kMaxNameBytes && !split.text.empty()) return split;
  }
  return {mode == CaptureMode::SystemAudioOnly ? "Speaker1" : "You", line};
}

SpeakerRole role_of(std::string_view name, CaptureMode mode, std::vector<std::string_view>& remote_names) {
  using tq_base::ascii::equals_ignoring_case;
  if (mode == CaptureMode::MicOnly || equals_ignoring_case(name, "me") || equals_ignoring_case(name, "you"))
    return {SpeakerRole::LocalUser{}};
  if (!std::ranges::contains(remote_names, name)) remote_names.push_back(name);
  const auto number = std::ranges::find(remote_names, name) - remote_names.begin() + 1;
  return {SpeakerRole::Named{std::format("speaker_{}", number), std::string(name)}};
}

}  // namespace

std::vector<tq_types::DiarizedSegment> parse_seed_transcript(std::string_view text, CaptureMode mode) {
  std::vector<tq_types::DiarizedSegment> segments;
  std::vector<std::string_view> remote_names;
  for (const std::string_view written : tq_base::split_lines(text)) {
    if (tq_base::is_blank(written)) continue;
    const Line line = split_line(tq_base::trim(written), mode);
    const tq_types::SpeakerLabel speaker = role_of(line.name, mode, remote_names).to_speaker_label();
    const bool from_microphone = speaker.is_local_user && mode != CaptureMode::SystemAudioOnly;
    const std::uint64_t start_ms = segments.empty() ? 0 : segments.back().end_ms + kPauseMs;
    segments.push_back(
        {.id = tq_base::Uuid::random(),
         .speaker = speaker,
         .source = from_microphone ? MeetingAudioSource::Microphone : MeetingAudioSource::ProcessTap,
         .start_ms = start_ms,
         .end_ms = start_ms + std::max(kMsPerWord * tq_base::split_whitespace(line.text).size(), kMinSegmentMs),
         .text = std::string(line.text),
         .confidence = kConfidence});
  }
  return segments;
}

void outline_session(tq_types::NotetakerSession& session) {
  if (session.segments.empty()) return;
  std::string summary = "### " + session.title;
  for (const auto& segment : session.segments | std::views::take(kOutlineLines))
    summary += std::format("\n- {}: {}", segment.speaker.display_name, segment.text);
  session.summary_markdown = std::move(summary);

  for (const auto& segment : session.segments) {
    if (session.action_items.size() == kMaxActionItems) break;
    if (tq_base::contains_any(tq_base::ascii::lowercased(segment.text), kActionKeywords))
      session.action_items.push_back(segment.text);
  }
}

}  // namespace tq_desktop::meeting
