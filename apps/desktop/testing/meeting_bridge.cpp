#include "testing/meeting_bridge.hpp"

#include <utility>

#include "meeting/chunker.hpp"

namespace tq_desktop {
namespace {

using tq_os_bridge::MeetingCaptureRead;
using tq_types::TqResult;

class StagedCapture final : public tq_os_bridge::MeetingCaptureSession {
 public:
  explicit StagedCapture(tq_base::Guarded<MeetingBridge::Device>& device) : device_(device) {
    ++device_.lock()->open_captures;
  }
  ~StagedCapture() override {
    const auto device = device_.lock();
    *device = {.open_captures = device->open_captures - 1};
  }

  TqResult<MeetingCaptureRead> read(MeetingBridge::Track track, std::size_t max_samples) override {
    const auto device = device_.lock();
    if (device->read_error) return tq_types::fail(tq_types::TqError::OsBridge, *device->read_error);
    auto& blocks = device->blocks[std::to_underlying(track)];
    if (blocks.empty()) return MeetingCaptureRead();
    MeetingCaptureRead& first = blocks.front();
    const auto cut = first.samples.begin() + std::min(max_samples, first.samples.size());
    MeetingCaptureRead read{{first.samples.begin(), cut}, first.start_index};
    first.samples.erase(first.samples.begin(), cut);
    first.start_index += read.samples.size();
    if (first.samples.empty()) blocks.pop_front();
    return read;
  }

  tq_os_bridge::MeetingCaptureHealth health() override { return device_.lock()->health; }
  void stop() override {}

 private:
  tq_base::Guarded<MeetingBridge::Device>& device_;
};

}  // namespace

void MeetingBridge::play(Track track, double seconds, float level) {
  const auto count = static_cast<std::size_t>(seconds * meeting::kSamplesPerSecond);
  const auto staged = device.lock();
  std::uint64_t& produced = staged->produced[std::to_underlying(track)];
  staged->blocks[std::to_underlying(track)].push_back({std::vector(count, level), produced});
  produced += count;
}

void MeetingBridge::say(Track track) {
  play(track, 2, 0.3f);
  play(track, 2, 0);
}

void MeetingBridge::lose(Track track, std::uint64_t samples) {
  device.lock()->produced[std::to_underlying(track)] += samples;
}

TqResult<tq_os_bridge::OsPermissionsSnapshot> MeetingBridge::request_meeting_permissions(bool, bool) {
  during_prompt.copy()();
  return snapshot().permissions;
}

TqResult<std::unique_ptr<tq_os_bridge::MeetingCaptureSession>> MeetingBridge::start_meeting_capture(bool, bool) {
  during_capture_start.copy()();
  return std::make_unique<StagedCapture>(device);
}

MeetingBridge::Transcript MeetingBridge::transcribe_meeting_chunk(std::span<const float>, std::string_view) {
  return recognizer.copy()(++recognizer_calls);
}

}  // namespace tq_desktop
