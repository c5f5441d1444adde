#pragma once

#include <future>

#include "dictation/delivery.hpp"
#include "dictation/feedback.hpp"
#include "tq_base/worker_pool.hpp"

namespace tq_desktop {

/// The one live dictation, whether the hotkey, the tray or the Hub drives it. A new take may start while the last is
/// still being transcribed; the texts arrive in the order in which they were spoken. Every failure is also announced.
/// Safe from any worker.
class LiveDictation {
 public:
  /// `audio` is null where there is no microphone to be had.
  LiveDictation(AppState& state, Frontend& frontend, const RecorderActivity& recorder,
                std::shared_ptr<tq_platform::AudioCapture> audio);
  ~LiveDictation() { shut_down(); }

  /// A take that is already running just goes on.
  CommandResult<LiveDictationStatus> start(tq_types::DictationMode mode);

  /// Closes the microphone before it returns. The rest goes on whether or not the answer is awaited.
  std::future<CommandResult<StopLiveDictationResult>> stop(StopOptions options);

  /// Throws the running take away, if there is one.
  void cancel();

  bool is_recording() const { return recording_.lock()->take != nullptr; }

  /// Runs `action` unless a take is running, and lets none start meanwhile. Says whether it ran.
  bool unless_recording(const std::function<void()>& action);

  TqResult<void> preview_hud(bool visible, tq_types::DictationMode mode) { return feedback_.preview(visible, mode); }

  /// Cancels, restores the volume, and waits for the texts that are on their way, but not for transcriptions that were
  /// stopped. No take starts afterwards.
  void shut_down();

 private:
  struct Recording {
    std::unique_ptr<Take> take;
    bool has_ducked = false;
    bool is_shut_down = false;
    /// Of takes that ended: transcriptions at pauses that were stopped but go on. Whisper's encoder can't be
    /// interrupted, and on a busy machine it may take long at the low priority that it then has: waiting for it would
    /// hold up the next take's text, or the thread that cancelled.
    std::vector<std::unique_ptr<TakeStream>> stopped;
  };

  CommandResult<std::unique_ptr<Take>> open_take(const Recording& recording, tq_types::DictationMode mode);
  std::unique_ptr<Take> end_take(Recording& recording);
  /// Keeps the take's stopped transcriptions until they end, and lets go of those of earlier takes that have.
  static void keep_until_ended(Recording& recording, Take& take);
  CommandResult<StopLiveDictationResult> finish(const Take& take, const StopOptions& options);
  void announce_ending(const std::function<void()>& announce);

  AppState& state_;
  Frontend& frontend_;
  const RecorderActivity& recorder_;
  const std::shared_ptr<tq_platform::AudioCapture> audio_;
  DictationFeedback feedback_;
  tq_base::Guarded<Recording> recording_;
  const TakeStream::GivingWay giving_way_ = std::make_shared<std::atomic<int>>(0);
  tq_base::WorkerPool finisher_{1};
};

}  // namespace tq_desktop
