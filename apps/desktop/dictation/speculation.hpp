#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "state/command_error.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_desktop {

struct Speech;

/// Transcribes a take on threads of its own at each pause while the take goes on, so that the release leaves little or
/// nothing to do. Until the take is long, each pause hears it whole, and the run of the pause before is stopped. A run
/// that hears a long stretch is let finish instead, and settles it: what follows is heard as a window of its own, with
/// the settled text as its prompt, so that the release hears only the tail however long the take. Once a window's worth
/// has gone unsettled, a finished run that heard three eighths of one settles its stretch too, so that the next run
/// starts after it.
///
/// A stopped run may go on for a while, as an engine that looks at its stop only now and then does, so what a take may
/// hold is bounded: a run is stopped for a newer pause only while no stopped run goes on, here or in any speculation
/// that shares `giving_way`; otherwise the newer pause waits for the current run to end. Safe from any thread.
class Speculation {
 public:
  struct Transcript {
    /// The engine that heard it, which may no longer be the one chosen at the release.
    std::string engine_id;
    tq_types::SttTranscriptionResult result;
  };
  /// Hears `speech`, a stretch of the take, of which `before` is what was said before it; empty at the take's start.
  using Transcribe = std::function<CommandResult<Transcript>(const Speech&, std::string_view before, std::stop_token)>;
  /// How many stopped runs go on.
  using GivingWay = std::shared_ptr<std::atomic<int>>;

  /// What was heard of the start of a take.
  struct Heard {
    std::string engine_id;
    std::string text;
    std::optional<std::string> language;
    /// The samples that it covers, at the speech rate.
    std::size_t samples = 0;
    /// Whether all after it is quiet, so that nothing is left to hear.
    bool is_whole = false;
    /// The text, and that of the latest run after it though the speech went on past its pause: the most that is had
    /// of the take, should the rest never be heard.
    std::string text_to_last_pause;
  };

  /// Eight seconds: longer than most takes, whose accuracy stays that of the whole take, and short enough that a
  /// window is heard in well under a second. With ten, a long take with pauses often waited a second at the release.
  static constexpr std::size_t kWindowSamples = 8 * 16'000;

  explicit Speculation(Transcribe transcribe, GivingWay giving_way = std::make_shared<std::atomic<int>>(0),
                       std::size_t window_samples = kWindowSamples);
  Speculation(const Speculation&) = delete;
  /// Stops its runs, and waits for them unless it was let go.
  ~Speculation();

  /// A pause after speech: `so_far` is the whole take up to it, at the speech rate, and `end` where it ends in the
  /// take's own samples.
  void heard_pause(Speech so_far, std::size_t end);

  /// Ends it. Waits for the run that settles a window, and for the latest run when `is_quiet_after` its end; stops the
  /// rest. Nothing when nothing was heard. It covers no samples when only the text to the last pause was heard, or
  /// when a failure or a change of engine left a gap after what was settled.
  std::optional<Heard> finish(const std::function<bool(std::size_t end)>& is_quiet_after);

  /// Stops every run, without waiting.
  void cancel();

  /// Whether one that it started, stopped or not, has yet to end. An engine may go on for a while once stopped.
  bool is_running() const;

  /// Stops every run, and lets those that go on end by themselves after it is gone: for a program that quits.
  void let_go();

 private:
  struct Run;
  struct Wanted;
  struct State;

  void coordinate(const std::stop_token& stop);
  void stop_run(State& state, std::shared_ptr<Run> run);
  bool can_settle(const State& state, const Run* run) const;
  void settle(State& state, Run& run);

  const Transcribe transcribe_;
  const GivingWay giving_way_;
  const std::size_t window_samples_;
  /// Shared with the runs, which may outlive this once it is let go.
  const std::shared_ptr<State> state_;
  std::jthread coordinator_;
};

}  // namespace tq_desktop
