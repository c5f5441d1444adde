#pragma once

#include <condition_variable>

#include "meeting/session_run.hpp"
#include "state/shell_services.hpp"

namespace tq_desktop::meeting {

struct NotetakerRecordingStatus {
  bool recording = false;
  bool processing = false;
  std::optional<std::string> started_at;
  /// Stands still once the capture has ended.
  std::uint64_t elapsed_ms = 0;
  std::optional<std::string> title;
  std::optional<CaptureMode> capture_mode;
  /// The running recording's warning, or what one that ended by itself left for the user.
  std::optional<std::string> error;

  TQ_JSON_RECORD(NotetakerRecordingStatus, recording, processing, started_at, elapsed_ms, title, capture_mode, error)
};

/// The one meeting recording: idle, starting, recording, processing, and idle again. Safe from any worker.
class MeetingRecorder final : public RecorderActivity {
 public:
  template <class T>
  using Answer = Result<T, std::string>;

  MeetingRecorder(AppState& state, RecorderSettings settings) : state_(state), settings_(std::move(settings)) {}
  ~MeetingRecorder() override { shutdown(std::chrono::seconds(0)); }

  /// Claims the recorder, without waiting. When it succeeds, `finish_start` must follow.
  Answer<void> begin_start();
  /// May wait for the user to answer a permission prompt. A failure leaves the recorder idle.
  Answer<NotetakerRecordingStatus> finish_start(std::string title, CaptureMode mode);

  /// Waits for the transcript and the summary. A recording that ended by itself is handed over too, once.
  Answer<tq_types::NotetakerSession> stop();
  /// Throws the recording away, with whatever of it was already saved.
  Answer<void> cancel();
  /// Saves a running recording without a summary, and waits for that at most `limit`. None starts afterwards.
  void shutdown(std::chrono::milliseconds limit);

  NotetakerRecordingStatus status() const { return status_of(*core_.lock()); }
  bool is_idle() const override { return core_.lock()->phase == RecorderPhase::Idle; }

 private:
  enum class RecorderPhase { Idle, Starting, Recording, Processing };

  struct ActiveRecording {
    std::string title;
    CaptureMode capture_mode{};
    tq_base::Timestamp started_at;
    tq_base::Instant started;
    std::optional<std::uint64_t> frozen_elapsed_ms;
  };

  /// All but `control` is under the core's lock.
  struct SessionHandle {
    SessionControl control;
    bool finished = false;
    /// A stop is waiting for the result.
    bool collected = false;
    std::optional<Answer<tq_types::NotetakerSession>> result;
    /// How the removal of a cancelled meeting went.
    TqResult<void> removal;
  };

  struct Core {
    RecorderPhase phase = RecorderPhase::Idle;
    bool start_cancelled = false;
    bool is_shut_down = false;
    std::optional<ActiveRecording> active;
    std::optional<std::string> warning;
    std::optional<std::string> final_notice;
    /// The running session, or the last one while its result has not been collected.
    std::shared_ptr<SessionHandle> session;
  };

  Answer<NotetakerRecordingStatus> launch(std::string title, CaptureMode mode, MeetingBackends& backends);
  void watch(SessionHandle& session, std::string title, CaptureMode mode, MeetingBackends backends);
  void settle(SessionHandle& session, SessionOutcome outcome);
  void conclude(Core& core, SessionHandle& session, SessionOutcome outcome);
  void enter_processing(Core& core) const;
  NotetakerRecordingStatus status_of(const Core& core) const;

  AppState& state_;
  const RecorderSettings settings_;
  tq_base::Guarded<Core> core_;
  std::condition_variable_any changed_;
  /// Two, so that a call left over from a cancelled meeting does not hold up the next.
  tq_base::WorkerPool recognizer_calls_{2};
  tq_base::WorkerPool sessions_{1};
};

}  // namespace tq_desktop::meeting
