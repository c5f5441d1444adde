#include <malloc.h>

#include "testing/core_rig.hpp"
#include "testing/meeting_bridge.hpp"
#include "tq_test/bench.hpp"

namespace tq_desktop::meeting {
namespace {

constexpr std::uint64_t kMeetingSeconds = 2 * 60 * 60;

std::size_t heap_bytes() {
  const auto heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

/// Two people who never tire: eight seconds of speech and two of silence, as fast as they are read.
class TwoHours final : public tq_os_bridge::MeetingCaptureSession {
 public:
  TqResult<tq_os_bridge::MeetingCaptureRead> read(MeetingBridge::Track track, std::size_t max_samples) override {
    std::uint64_t& position = positions_[std::to_underlying(track)];
    const std::size_t count = std::min<std::size_t>(max_samples, kMeetingSeconds * kSamplesPerSecond - position);
    const bool speaks = position / kSamplesPerSecond % 10 < 8;
    position += count;
    return tq_os_bridge::MeetingCaptureRead{std::vector(count, speaks ? 0.3f : 0.0f), position - count};
  }
  tq_os_bridge::MeetingCaptureHealth health() override { return {.running = true}; }
  void stop() override {}

 private:
  std::uint64_t positions_[2] = {};
};

struct TwoHourBridge final : MeetingBridge {
  TqResult<std::unique_ptr<tq_os_bridge::MeetingCaptureSession>> start_meeting_capture(bool, bool) override {
    return std::make_unique<TwoHours>();
  }
};

struct Figures {
  double times_real_time = 0;
  double heap_growth_mb = 0;
};

Figures record_two_hours() {
  const auto bridge = std::make_shared<TwoHourBridge>();
  std::atomic<std::size_t> heap_at_first_chunk = 0;
  std::atomic<std::size_t> heap_peak = 0;
  bridge->recognizer.replace([&](int call) {
    if (call == 1) heap_at_first_chunk = heap_bytes();
    heap_peak = std::max(heap_peak.load(), heap_bytes());
    return MeetingBridge::Transcript(
        {"we looked at the figures for the quarter and agreed to move the release by a week, number " +
         std::to_string(call)});
  });
  CoreRig rig({.bridge = bridge});
  const double ms = tq_test::median_ms(1, [&] {
    rig.ok("start_notetaker_recording", R"({"input": {"title": "Long", "capture_mode": "mic_and_system_dual_track"}})");
    rig.ok("stop_notetaker_recording");
  });
  if (bridge->recognizer_calls != 2 * kMeetingSeconds / 10) tq_test::abandon("some speech was not transcribed");
  return {kMeetingSeconds * 1000 / ms, static_cast<double>(heap_peak - heap_at_first_chunk) / 1e6};
}

TQ_BENCHMARK(TwoHourMeeting) {
  return {.what = "A two-hour meeting on two tracks, chunked and stored",
          .figure = record_two_hours().times_real_time,
          .unit = "x real time",
          .target = tq_test::at_least(200)};
}

TQ_BENCHMARK(TwoHourMeetingMemory) {
  // The audio itself is 920 MB. A full queue holds 5 MB of it, and the transcript takes about 1 MB.
  return {.what = "Heap growth while that meeting is recorded",
          .figure = record_two_hours().heap_growth_mb,
          .unit = "MB",
          .target = tq_test::at_most(10)};
}

}  // namespace
}  // namespace tq_desktop::meeting
