#pragma once

#include <functional>
#include <thread>

#include "dictation/events.hpp"
#include "dictation/take_stream.hpp"
#include "state/command_error.hpp"
#include "tq_audio/capture.hpp"
#include "tq_audio/stream_resampler.hpp"

namespace tq_desktop {

/// What the microphone heard, as 16 kHz speech.
struct Speech {
  tq_audio::Samples samples;
  std::uint64_t duration_ms = 0;
  /// Why the take ended before the user ended it; what came after was not heard.
  std::optional<std::string> cut_short;
};

/// One recording, from the press of the hotkey on. Destroying it closes the microphone and wipes the sound.
class Take {
 public:
  /// Called on the take's own thread. The flag says that the take is so long that its start is being cut.
  using MeterHandler = std::function<void(const DictationMeterEvent&, bool is_losing_its_start)>;

  /// Opens the microphone before all else, so that no word is missed.
  static CommandResult<std::unique_ptr<Take>> start(AppState& state, tq_platform::AudioCapture* audio,
                                                    tq_types::DictationMode mode);

  const LiveDictationStatus& status() const { return status_; }

  /// Reports the level about every 75 ms until the take ends.
  void start_metering(MeterHandler on_meter);

  /// Has the take heard as a stream while the key is still held, at each pause after speech. Not in whisper mode, whose
  /// processing weighs the whole take.
  void transcribe_at_pauses(TakeStream::Transcribe transcribe, TakeStream::GivingWay giving_way);

  /// Has the platform's recogniser hear the take while it is spoken, where it can. Not in whisper mode either.
  void transcribe_live(std::string_view locale);
  bool is_transcribed_live() const { return live_ != nullptr; }

  /// Ends the take and keeps its sound. Quick: the signal processing is left to `speech`.
  void end();

  /// Of a take that has ended: how long it was, or why it is not worth transcribing.
  CommandResult<std::uint64_t> duration_ms() const;

  /// Of a take that has ended, as much of it as the microphone's ring kept. Refuses one that is not worth
  /// transcribing, and says why.
  CommandResult<Speech> speech() const;

  /// Of a take that has ended: why it ended before the user ended it, if it did.
  std::optional<std::string> cut_short() const;

  /// Of a take that has ended: when the microphone's first block arrived, if one did.
  std::optional<tq_base::Instant> first_block_at() const { return ending_.first_block_at; }

  /// Of a take that has ended: the stream that heard it while it went on, all of it, if it had one.
  TakeStream* stream() const { return stream_.get(); }

  /// Of a take that has ended: its stream, all of whose runs are stopped, for the caller to keep until they end rather
  /// than wait for them. Nothing when it had none.
  std::unique_ptr<TakeStream> leave_transcriptions_at_pauses();

  /// Of a take that has ended: the live transcription's text, if the take had one that heard all of it.
  std::optional<tq_types::TqResult<std::string>> live_transcript() const;

 private:
  struct Ending {
    tq_audio::Samples samples;
    /// All that the microphone gave, of which the ring kept `samples`.
    std::size_t recorded = 0;
    std::uint32_t sample_rate = 0;
    std::optional<std::string> stream_error;
    bool was_silent = false;
    bool was_muted = false;
    bool has_overflowed = false;
    std::optional<tq_base::Instant> first_block_at;
  };

  Take(AppState& state, tq_audio::capture::AudioCaptureStream capture) : state_(state), capture_(std::move(capture)) {}

  DictationMeterEvent read_meter() const;
  tq_audio::AudioResult<tq_audio::Samples> to_speech_rate(std::span<const float> samples,
                                                          std::uint32_t sample_rate) const;
  void watch_for_pauses(const std::stop_token& stop);
  /// Adds what the microphone gave since the last read to `unheard_`.
  void read_on();
  /// Hands `unheard_` on to the stream at the speech rate: before the take's end all that the resampler can know yet,
  /// at the end the rest.
  void hand_over(bool is_the_end = false);
  void feed_live(const std::stop_token& stop);

  AppState& state_;
  std::optional<tq_audio::capture::AudioCaptureStream> capture_;
  const tq_base::Instant started_ = state_.clock.instant();
  tq_types::WhisperModeConfig whisper_mode_;
  LiveDictationStatus status_;
  Ending ending_;
  std::unique_ptr<TakeStream> stream_;
  /// For the pause watch, and once it ended for `end`: how many of the microphone's samples it read, and those that it
  /// has yet to hand on.
  std::size_t read_ = 0;
  tq_audio::Samples unheard_;
  /// The stream's, at the capture's rate: it filters each piece with those before it, so a hand-over in a word leaves
  /// no seam.
  std::optional<tq_audio::StreamResampler> to_speech_rate_;
  std::unique_ptr<tq_os_bridge::LiveTranscription> live_;
  /// How many samples of the take it has heard.
  std::size_t fed_live_ = 0;
  /// Last, so that they have ended before the capture goes.
  std::jthread meter_;
  std::jthread pause_watch_;
  std::jthread live_feed_;
};

}  // namespace tq_desktop
