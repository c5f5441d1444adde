#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "state/command_error.hpp"
#include "tq_audio/samples.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_desktop {

struct TakeStreamSizes {
  /// Eight seconds: longer than most takes, whose accuracy stays that of the whole take, and short enough that a
  /// window is heard in well under a second.
  std::size_t window = 8 * tq_types::kSpeechSampleRate;
  /// Whisper lags this far behind the speech only on a machine far too busy for it.
  std::size_t most_unsettled = 120 * tq_types::kSpeechSampleRate;
};

/// A take's speech while it is spoken, heard in stretches so that the release leaves only the tail, however long the
/// take. It keeps the settled text, the prompt that it gives the next stretch, the seams between stretches, and the
/// audio that is not settled yet: settled audio is let go, so a take of any length costs the same at each pause.
///
/// At each pause after speech, a run hears all that is not settled. A newer pause stops the run under way, unless it
/// hears a window or more, which is let finish. Text settles only where two runs agree, and only a quarter window or
/// more at once: up to where an earlier run ended, with the words of a later one that heard past it, so a seam is
/// always at a pause where Whisper heard both sides. It goes where that later run ended a sentence, and inside a
/// sentence only once the stretch is a window long: told a prompt that ends inside a sentence, Whisper mostly runs the
/// sentences after it together. The text after a seam begins as that later run heard it, but for a stop that it left
/// out where a run from the seam begins the same word with a capital; a sentence's end that any run from the settled
/// point heard between two words stays, unless that run ran on over the stop that settled before it, or over one near
/// it: then it heard that sentence's end in another place. A run hears the last settled stretch again before what
/// follows it, told the text before that stretch, where both together are no longer than two windows: from a sentence's
/// start, told the text before as its prompt, Whisper runs the sentences after it together far more often. Only what it
/// heard after the words that agree with that stretch counts, but for a stop that it heard at the seam where the
/// settled text runs on, which goes in; and where none agree, the rest from the seam are heard without it. A run from
/// the seam that, told the text before it, left out what the run across the seam heard after it, is heard again without
/// that prompt. Where the text runs on at a seam, a hearing from just before it, without a prompt, is had while no
/// stretch waits to be heard, or at the release beside the tail's, and a sentence's end that it hears there stays.
/// Nothing settles before a run heard a window, so a shorter take is heard whole, with its written forms as Whisper
/// writes them. Where three windows are unsettled when a run ends, because no two runs agreed for long or because
/// Whisper fell behind the speech, the latest run's text that ends in a pause settles whole, at its end: heard twice,
/// each stretch would leave a slow engine further behind at every run. The next run is told the text without its final
/// stop, and the case of its first word says whether a sentence ended there. What Whisper falls too far behind to hear
/// is let go, and the release says so.
///
/// A stopped run may go on for a moment, and an engine other than Whisper to its end, so what a take may hold is
/// bounded: a run is stopped for a newer pause only while no stopped run goes on, here or in any stream that shares
/// `giving_way`, and no run starts while another stream's stopped run goes on. Safe from any thread.
class TakeStream {
 public:
  struct Transcript {
    std::string engine_id;
    /// An empty text where the stretch held no speech.
    tq_types::SttTranscriptionResult result;
  };
  /// What a run hears: `speech`, a stretch of the take at the speech rate, after `said_before`, the end of the settled
  /// text, empty at the take's start. It `goes_on` from speech before it where it was told that, and where it is heard
  /// only for a sentence's end at a seam, which a window fitted closer serves as well.
  struct Stretch {
    std::span<const float> speech;
    std::string_view said_before;
    bool goes_on = false;
  };
  /// Hears a stretch. It must hold all that it uses, since a stopped run may end after the take's owner is gone.
  using Transcribe = std::function<CommandResult<Transcript>(const Stretch&, std::stop_token)>;
  /// How many stopped runs go on.
  using GivingWay = std::shared_ptr<std::atomic<int>>;

  struct Heard {
    std::string engine_id;
    std::string text;
    std::optional<std::string> language;
    /// What was not heard, and why, where the take was not heard whole.
    std::optional<std::string> cut_short;
    /// The tail failed or was stopped, so what followed the last pause is missing.
    bool is_missing_its_end = false;
  };

  explicit TakeStream(Transcribe transcribe, GivingWay giving_way = std::make_shared<std::atomic<int>>(0),
                      TakeStreamSizes sizes = {});
  TakeStream(const TakeStream&) = delete;
  /// Stops its runs, and waits for them unless it was let go.
  ~TakeStream();

  /// More of the take at the speech rate, in order.
  void append(std::span<const float> speech);
  /// Speech that the microphone lost before it could be appended.
  void lost(std::size_t samples);
  /// The take so far ends in a pause after speech.
  void heard_pause();

  /// Ends the take: waits for the latest run only when quiet alone follows it, and stops the rest. The last seam goes
  /// where the latest hearing agrees with an earlier one, however short the stretch, at a sentence's end where it can,
  /// or, where more than four windows are unsettled still, at the end of the latest hearing that ends in a pause; what
  /// follows it is heard on this thread, after the last stretch again where a run would hear that, and that last seam,
  /// where the text runs on there, from just before it, beside the tail; a seam that the take left unheard again stays
  /// so. An error only when nothing was heard: a failed tail leaves the text before it, and says what was lost.
  CommandResult<Heard> finish();

  /// Stops every run, without waiting.
  void cancel();

  /// Whether a run that it started, stopped or not, has yet to end or to be taken in, a pause is yet to be heard, or a
  /// seam is yet to be heard again. An engine may go on for a while once stopped.
  bool is_running() const;

  /// Stops every run, and lets those that go on end by themselves after it is gone: for a program that quits.
  void let_go();

 private:
  struct Run;
  struct State;

  void coordinate(const std::stop_token& stop);
  void start_run(State& state, std::vector<std::pair<std::shared_ptr<Run>, std::jthread>>& workers);
  void start_seam_check(State& state, std::vector<std::pair<std::shared_ptr<Run>, std::jthread>>& workers);
  void launch(State& state, std::vector<std::pair<std::shared_ptr<Run>, std::jthread>>& workers,
              std::shared_ptr<Run> run, tq_audio::Samples speech, std::string before);
  void stop_run(State& state, std::shared_ptr<Run> run);
  void try_settle(State& state);

  const Transcribe transcribe_;
  const GivingWay giving_way_;
  const TakeStreamSizes sizes_;
  /// Shared with the runs, which may outlive this once it is let go.
  const std::shared_ptr<State> state_;
  std::jthread coordinator_;
};

}  // namespace tq_desktop
