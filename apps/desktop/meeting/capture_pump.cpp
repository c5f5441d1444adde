#include "meeting/capture_pump.hpp"

#include <format>

#include "tq_base/unicode.hpp"

namespace tq_desktop::meeting {
namespace {

using tq_os_bridge::MeetingCaptureSession;
using tq_os_bridge::MeetingTrack;

constexpr std::uint64_t kTicksPerHealthCheck = 5;
constexpr int kHealthChecksToStart = 3;
/// One read can give two chunks: the one that a gap ends, and one of its own.
constexpr std::size_t kPlacesPerRead = 2;

class CapturePump {
 public:
  CapturePump(MeetingCaptureSession& capture, const CaptureJob& job) : capture_(capture), job_(job) {
    const ChunkAssembler empty(job.settings.chunker);
    if (needs_microphone(job.mode)) pumps_.push_back({MeetingTrack::Microphone, empty});
    if (needs_system_audio(job.mode)) pumps_.push_back({MeetingTrack::SystemAudio, empty});
  }

  CaptureReport run() {
    CaptureReport report{.end = record().error()};
    if (report.end.reason != CaptureEnd::Cancelled) {
      capture_.stop();
      if (report.end.reason != CaptureEnd::TranscriptionEnded) static_cast<void>(drain());
      note_dropped(capture_.health());
    }
    for (const TrackPump& pump : pumps_) report.pumps.push_back({pump.track, pump.assembler.counters()});
    report.lost_samples = lost_samples();
    report.abandoned_chunks = abandoned_chunks_;
    return report;
  }

 private:
  struct TrackPump {
    MeetingTrack track;
    ChunkAssembler assembler;
  };

  /// A step either lets the capture go on, or says why it ends.
  template <class T = void>
  using Step = Result<T, CaptureEnd>;

  static std::unexpected<CaptureEnd> end(CaptureEnd::Reason reason, std::string failure = {}) {
    return std::unexpected(CaptureEnd{reason, std::move(failure)});
  }

  Step<> record() {
    const tq_base::Instant limit = job_.clock.instant() + job_.settings.max_duration;
    for (std::uint64_t tick = 1;; ++tick) {
      if (job_.control.has_reached(Control::Cancel)) return end(CaptureEnd::Cancelled);
      if (job_.control.has_reached(Control::Stop)) return end(CaptureEnd::Stopped);
      if (job_.queue.is_closed()) return end(CaptureEnd::TranscriptionEnded);
      if (job_.clock.instant() >= limit) return end(CaptureEnd::LimitReached);
      for (TrackPump& pump : pumps_) TQ_CHECK(catch_up(pump));
      if (tick % kTicksPerHealthCheck == 0) TQ_CHECK(check_health());
      warn_of_lost_audio();
      tq_base::system_clock().sleep_for(job_.settings.tick, job_.control.when(Control::Stop));
    }
  }

  Step<> catch_up(TrackPump& pump) {
    while (job_.queue.free_places() >= kPlacesPerRead) {
      TQ_TRY(const std::size_t count, pump_block(pump));
      if (count < block_samples()) break;
    }
    return {};
  }

  Step<> drain() {
    for (TrackPump& pump : pumps_) {
      Step<std::size_t> count = pump_block(pump);
      while (count && *count > 0) count = pump_block(pump);
      if (!count && count.error().reason != CaptureEnd::Failed) return std::unexpected(count.error());
      if (auto last = pump.assembler.flush()) TQ_CHECK(send_chunk({pump.track, std::move(*last)}));
    }
    return {};
  }

  /// Gives the number of samples read.
  Step<std::size_t> pump_block(TrackPump& pump) {
    auto read = capture_.read(pump.track, block_samples());
    if (!read) return end(CaptureEnd::Failed, user_message(read.error()));
    const std::span<float> samples(read->samples);
    if (samples.empty()) return 0;
    std::vector<SpeechChunk> chunks = pump.assembler.push(read->start_index, samples);
    tq_base::wipe(samples.data(), samples.size_bytes());
    for (SpeechChunk& chunk : chunks) TQ_CHECK(send_chunk({pump.track, std::move(chunk)}));
    return samples.size();
  }

  Step<> send_chunk(QueuedChunk chunk) {
    if (job_.queue.send(std::move(chunk), job_.control.when(Control::StopTranscribing))) return {};
    if (job_.control.has_reached(Control::Cancel)) return end(CaptureEnd::Cancelled);
    if (!job_.control.has_reached(Control::StopTranscribing)) return end(CaptureEnd::TranscriptionEnded);
    // Going on takes no time now, and the user learns how much is missing.
    ++abandoned_chunks_;
    return {};
  }

  Step<> check_health() {
    const auto health = capture_.health();
    note_dropped(health);
    if (health.error && !tq_base::is_blank(*health.error)) return end(CaptureEnd::Failed, *health.error);
    stalled_checks_ = health.running ? 0 : stalled_checks_ + 1;
    if (stalled_checks_ > 0 && health.microphone.total_samples + health.system_audio.total_samples > 0)
      return end(CaptureEnd::Failed, "the audio device stopped delivering audio");
    if (stalled_checks_ >= kHealthChecksToStart)
      return end(CaptureEnd::Failed, "the audio device never started delivering audio");
    return {};
  }

  void note_dropped(const tq_os_bridge::MeetingCaptureHealth& health) {
    max_dropped_ = std::max(max_dropped_, health.microphone.dropped_samples + health.system_audio.dropped_samples);
  }

  std::uint64_t lost_samples() const {
    std::uint64_t gaps = 0;
    for (const TrackPump& pump : pumps_) gaps += pump.assembler.counters().gap_samples;
    return std::max(gaps, max_dropped_);
  }

  void warn_of_lost_audio() const {
    if (lost_samples() == 0) return;
    job_.set_warning(
        std::format("Some audio is being lost: about {} s so far could not be transcribed in time and will be missing "
                    "from the transcript. Recording continues.",
                    seconds_rounded_up(lost_samples())));
  }

  std::size_t block_samples() const { return std::max(job_.settings.read_block_samples, kFrameSamples); }

  MeetingCaptureSession& capture_;
  const CaptureJob& job_;
  std::vector<TrackPump> pumps_;
  std::uint64_t max_dropped_ = 0;
  std::uint64_t abandoned_chunks_ = 0;
  int stalled_checks_ = 0;
};

}  // namespace

CaptureReport pump_capture(std::unique_ptr<MeetingCaptureSession> capture, const CaptureJob& job) {
  const auto released_on_return = std::move(capture);
  return CapturePump(*released_on_return, job).run();
}

}  // namespace tq_desktop::meeting
