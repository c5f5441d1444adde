#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "state/command_error.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_desktop {

struct Speech;

/// Transcribes the start of a take on a thread of its own while the take goes on, so that a take which ends there
/// needs no wait at the release. Not safe from several threads at once.
class Speculation {
 public:
  struct Transcript {
    /// The engine that heard it, which may no longer be the one chosen at the release.
    std::string engine_id;
    tq_types::SttTranscriptionResult result;
  };
  using Transcribe = std::function<CommandResult<Transcript>(const Speech&, std::stop_token)>;

  explicit Speculation(Transcribe transcribe) : transcribe_(std::move(transcribe)) {}

  /// Stops the one that runs, without waiting for it, and starts on `speech`, which ends at sample `end` of the take.
  void restart(Speech speech, std::size_t end);

  /// Where the audio of the latest one ended, if one was started.
  std::optional<std::size_t> end() const { return latest_ ? std::optional(latest_->end) : std::nullopt; }

  /// Waits for the latest one. Nothing when none was started or it failed.
  std::optional<Transcript> finish();

  void cancel();

  /// Whether one that it started, stopped or not, has yet to end. An engine may go on for a while once stopped.
  bool is_running() const { return *running_ > 0; }

 private:
  struct Run {
    std::size_t end = 0;
    std::future<CommandResult<Transcript>> outcome;
    std::jthread worker;
  };

  Transcribe transcribe_;
  /// Stopped, and waited for only when this goes: an engine that can't be interrupted must not hold up the release.
  std::vector<std::jthread> stopping_;
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
  std::optional<Run> latest_;
};

}  // namespace tq_desktop
