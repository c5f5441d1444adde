#pragma once

#include "meeting/capture_pump.hpp"

namespace tq_desktop::meeting {

/// A recording whose capture and transcription have ended.
struct Recorded {
  tq_types::NotetakerSession session;
  CaptureMode mode{};
  CaptureReport capture;
  std::optional<TqError> stop_reason;
  std::uint64_t failed_chunks = 0;
  /// Why another engine than the chosen one heard it.
  std::optional<std::string> engine_notice;
};

struct SessionOutcome {
  /// The meeting as it was saved, or why none was.
  Result<tq_types::NotetakerSession, std::string> result;
  /// For the status, when the recording ended by itself.
  std::optional<std::string> notice;
  /// Whether its transcript reached the database, so that a cancel has something there to delete.
  bool transcript_stored = false;

  static SessionOutcome failed(std::string_view why) { return {std::unexpected(std::string(why)), std::string(why)}; }
};

/// Saves the transcript first, so that nothing later can lose it; then has it summarised, with a notice in front for
/// every loss. On a cancel it returns early, and leaves the removal of what it saved to the caller.
SessionOutcome post_process(AppState& state, Recorded recorded, const RecorderSettings& settings,
                            const SessionControl& control);

}  // namespace tq_desktop::meeting
