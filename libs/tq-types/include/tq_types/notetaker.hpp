#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tq_base/json_record.hpp"

namespace tq_types {

enum class MeetingAudioSource { Microphone, ProcessTap, Mixed };
TQ_ENUM_NAMES(MeetingAudioSource, "microphone", "process_tap", "mixed")

struct SpeakerLabel {
  /// Stable within one meeting.
  std::string speaker_id;
  std::string display_name;
  bool is_local_user = false;

  bool operator==(const SpeakerLabel&) const = default;
  TQ_JSON_RECORD(SpeakerLabel, speaker_id, display_name, is_local_user)
};

/// One transcribed stretch of a meeting. Its times count from the start of the recording.
struct DiarizedSegment {
  tq_base::Uuid id;
  SpeakerLabel speaker;
  MeetingAudioSource source{};
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::string text;
  std::optional<float> confidence;

  bool operator==(const DiarizedSegment&) const = default;
  TQ_JSON_RECORD(DiarizedSegment, id, speaker, source, start_ms, end_ms, text, confidence)
};

/// One meeting.
struct NotetakerSession {
  tq_base::Uuid id;
  std::string title;
  tq_base::Timestamp started_at;
  /// Nothing while it is being recorded.
  std::optional<tq_base::Timestamp> ended_at;
  std::optional<std::string> tapped_process_name;
  std::vector<DiarizedSegment> segments;
  std::optional<std::string> summary_markdown;
  std::vector<std::string> action_items;

  bool operator==(const NotetakerSession&) const = default;
  TQ_JSON_RECORD(NotetakerSession, id, title, started_at, ended_at, tapped_process_name, segments, summary_markdown,
                 action_items)
};

/// One piece of evidence behind an answer.
struct RagCitation {
  tq_base::Uuid session_id;
  std::string session_title;
  tq_base::Uuid segment_id;
  std::string speaker_name;
  std::uint64_t start_ms = 0;
  std::string excerpt;
  float score = 0;

  bool operator==(const RagCitation&) const = default;
  TQ_JSON_RECORD(RagCitation, session_id, session_title, segment_id, speaker_name, start_ms, excerpt, score)
};

struct RagQuery {
  std::string question;
  /// Nothing asks all meetings.
  std::optional<tq_base::Uuid> session_id;
  std::size_t top_k = 0;

  TQ_JSON_RECORD(RagQuery, question, session_id, top_k)
};

struct RagAnswer {
  std::string question;
  std::string answer_markdown;
  std::vector<RagCitation> citations;
  std::string model_used;

  TQ_JSON_RECORD(RagAnswer, question, answer_markdown, citations, model_used)
};

}  // namespace tq_types
