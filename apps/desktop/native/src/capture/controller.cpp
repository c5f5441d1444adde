#include "capture/controller.hpp"

#include <unistd.h>

#include <cmath>

namespace tq_native {
namespace {

// An infinite peak could not be written as JSON, and the capture would read as stopped.
float finite_peak(std::span<const float> samples) {
  float peak = 0;
  for (const float sample : samples) {
    if (std::isfinite(sample)) peak = std::max(peak, std::abs(sample));
  }
  return peak;
}

}  // namespace

tq_base::Result<void, MeetingCaptureError> MeetingCaptureController::start(MeetingCaptureMode mode) {
  const TapSources sources{.microphone = mode != MeetingCaptureMode::SystemAudioOnly,
                           .system_audio = mode != MeetingCaptureMode::MicrophoneOnly,
                           .excluded_pids = {getpid()}};
  const std::scoped_lock lifecycle(lifecycle_);
  if (!begin_session(sources)) return std::unexpected(MeetingCaptureError::already_running());
  const auto started = tap_.start(sources, tap_callbacks());
  if (started) return {};
  end_session(/*discard_buffered=*/true);
  return std::unexpected(MeetingCaptureError::from(started.error(), backend_.phrases));
}

std::optional<RingRead> MeetingCaptureController::read(AudioTrackKind track, std::span<float> destination) {
  return state_.lock()->track(track).ring.transform([&](BoundedPCMRing& ring) { return ring.read(destination); });
}

MeetingCaptureHealth MeetingCaptureController::health() const {
  const auto state = state_.lock();
  return {state->running, state->microphone.health(), state->system_audio.health(), state->error};
}

void MeetingCaptureController::stop(bool discard_buffered) {
  const std::scoped_lock lifecycle(lifecycle_);
  tap_.stop();
  end_session(discard_buffered);
}

MeetingTrackHealth MeetingCaptureController::TrackState::health() const {
  if (!ring) return {.active = active, .peak = peak, .silent_zero_trap = silent_zero_trap};
  return {active, ring->total_written(), ring->dropped_samples(), ring->buffered_samples(), peak, silent_zero_trap};
}

bool MeetingCaptureController::begin_session(const TapSources& sources) {
  const auto track = [&](bool wanted) {
    return wanted ? TrackState{.ring = BoundedPCMRing(ring_capacity_), .active = true} : TrackState{};
  };
  const auto state = state_.lock();
  if (state->running) return false;
  *state = {.running = true, .microphone = track(sources.microphone), .system_audio = track(sources.system_audio)};
  return true;
}

void MeetingCaptureController::end_session(bool discard_buffered) {
  const auto state = state_.lock();
  state->running = false;
  if (!discard_buffered) return;
  for (TrackState* track : {&state->microphone, &state->system_audio}) {
    track->ring.reset();
    track->active = false;
  }
}

TapCallbacks MeetingCaptureController::tap_callbacks() {
  return {.on_chunk = [this](const AudioPCMChunk& chunk) { ingest(chunk); },
          .on_permission_status =
              [this](AudioTrackKind track, AudioPermissionStatus status) {
                state_.lock()->track(track).silent_zero_trap = status == AudioPermissionStatus::SilentZeroTrap;
              },
          .on_error = [this](AudioTrackKind track, const std::string& error) { end_track(track, error); }};
}

void MeetingCaptureController::ingest(const AudioPCMChunk& chunk) {
  const float peak = finite_peak(chunk.samples_16k_mono);
  const auto state = state_.lock();
  TrackState& track = state->track(chunk.track);
  if (!state->running || !track.active || !track.ring) return;
  track.ring->write(chunk.samples_16k_mono);
  track.peak = std::max(track.peak, peak);
}

void MeetingCaptureController::end_track(AudioTrackKind track, const std::string& error) {
  const auto state = state_.lock();
  if (!state->error) state->error = error;
  state->track(track).active = false;
  if (!state->microphone.active && !state->system_audio.active) state->running = false;
}

}  // namespace tq_native
