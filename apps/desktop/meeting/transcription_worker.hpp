#pragma once

#include "meeting/chunker.hpp"
#include "meeting/transcriber.hpp"
#include "tq_base/channel.hpp"
#include "tq_notetaker/session.hpp"

namespace tq_desktop::meeting {

struct QueuedChunk {
  tq_os_bridge::MeetingTrack track{};
  SpeechChunk chunk;
};
using ChunkQueue = tq_base::Channel<QueuedChunk>;

struct WorkerOutput {
  /// Nothing when the worker crashed.
  std::optional<tq_types::NotetakerSession> session;
  /// The failure at which it gave up.
  std::optional<TqError> stop_reason;
  std::uint64_t failed_chunks = 0;
};

/// Turns chunks into the coordinator's segments, one at a time, until the queue is closed and empty or the engine is
/// past hope. On `stop`, the chunk at hand and those queued count as failed. It leaves the queue closed and empty.
WorkerOutput transcribe_chunks(tq_notetaker::NotetakerCoordinator coordinator, MeetingTranscriber& transcriber,
                               ChunkQueue& queue, std::uint32_t max_consecutive_failures, const std::stop_token& stop);

/// Only an error that was written for the user is quoted. The platform's recogniser begins those with its name.
std::string stt_failure_message(const TqError& error, std::string_view recognizer_name);

}  // namespace tq_desktop::meeting
