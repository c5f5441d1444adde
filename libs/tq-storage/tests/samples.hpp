#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tq_storage/columns.hpp"
#include "tq_types/dictation.hpp"
#include "tq_types/notetaker.hpp"
#include "tq_types/secret.hpp"

namespace tq_storage {

inline tq_types::EphemeralSecret test_key() { return tq_types::EphemeralSecret("it's the key"); }

inline tq_base::Timestamp at(std::string_view rfc3339) { return tq_base::Timestamp::parse(rfc3339).value(); }

inline const tq_base::Timestamp kNoon = at("2025-06-05T12:00:00.123456789Z");

/// No two fields are alike, so that columns cannot be swapped unnoticed.
inline tq_types::DictationRecord dictation(std::string final_text, tq_base::Timestamp created_at = kNoon) {
  return {.id = tq_base::Uuid::random(),
          .created_at = created_at,
          .mode = tq_types::DictationMode::Scribe,
          .app_bundle_id = "org.example.mail",
          .app_category = tq_types::AppCategory::Email,
          .guard_decision = tq_types::ContextGuardDecision::allow(500),
          .raw_transcript = "um as spoken",
          .final_text = std::move(final_text),
          .detected_language = "en",
          .audio_duration_ms = 4000,
          .total_latency_ms = 250,
          .word_count = 10,
          .fillers_removed = 1,
          .stt_provider_id = "speech",
          .llm_provider_id = "model"};
}

inline tq_types::DiarizedSegment segment(std::string text, std::uint64_t start_ms) {
  return {.id = tq_base::Uuid::random(),
          .speaker = {.speaker_id = "local", .display_name = "You", .is_local_user = true},
          .source = tq_types::MeetingAudioSource::ProcessTap,
          .start_ms = start_ms,
          .end_ms = start_ms + 900,
          .text = std::move(text),
          .confidence = 0.7f};
}

inline tq_types::NotetakerSession meeting(std::string title, tq_base::Timestamp started_at = kNoon) {
  return {.id = tq_base::Uuid::random(),
          .title = std::move(title),
          .started_at = started_at,
          .segments = {segment("the budget is agreed", 0), segment("we ship on friday", 1000)}};
}

/// As a recording of 30 s gives it: each track cut at its pauses into five pieces.
inline tq_types::NotetakerSession thirty_second_meeting(tq_base::Timestamp started_at = kNoon) {
  tq_types::NotetakerSession session = meeting("Stand-up", started_at);
  session.segments.clear();
  for (std::uint64_t start_ms = 0; start_ms < 30'000; start_ms += 6000) {
    for (const bool is_local_user : {false, true}) {
      tq_types::DiarizedSegment piece = segment("we went through the figures and agreed to ship on friday", start_ms);
      piece.end_ms = start_ms + 5800;
      piece.speaker.is_local_user = is_local_user;
      if (is_local_user) piece.source = tq_types::MeetingAudioSource::Microphone;
      session.segments.push_back(std::move(piece));
    }
  }
  return session;
}

/// Unit length, and unlike those of its neighbours.
inline std::vector<float> embedding_along(std::size_t axis) {
  std::vector<float> embedding(kEmbeddingDimensions);
  embedding[axis % kEmbeddingDimensions] = 1;
  return embedding;
}

}  // namespace tq_storage
