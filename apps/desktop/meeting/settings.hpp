#pragma once

#include <chrono>

#include "meeting/chunker.hpp"

namespace tq_desktop::meeting {

struct RecorderSettings {
  std::chrono::milliseconds tick{200};
  std::chrono::seconds max_duration = std::chrono::hours(8);
  /// For all the model calls of one meeting together.
  std::chrono::milliseconds summary_budget = std::chrono::minutes(10);
  std::size_t read_block_samples = 32'000;
  std::size_t queue_capacity = 8;
  ChunkerSettings chunker;
  std::uint32_t max_consecutive_stt_failures = 3;
  /// How long a cancel waits for the recording to wind down.
  std::chrono::milliseconds cancel_patience = std::chrono::seconds(15);
  /// How long transcription may go on after quitting, before what it has is stored.
  std::chrono::milliseconds quit_patience = std::chrono::seconds(5);
};

}  // namespace tq_desktop::meeting
