#include "native_adapter/native_meeting.hpp"

#include <utility>

#include "native_adapter/ffi.hpp"
#include "tq_base/guarded.hpp"
#include "tq_native/tq_mac.h"

namespace tq_os_bridge::native_adapter::native_meeting {
namespace {

using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

/// Whether a session exists. Held across a start and a teardown, so that the two never meet.
tq_base::Guarded<bool>& ownership() {
  static tq_base::Guarded<bool> taken;
  return taken;
}

/// Owns the native capture for its whole life: it is the only one, and it can't be copied.
class NativeMeetingCapture final : public MeetingCaptureSession {
 public:
  NativeMeetingCapture() = default;
  NativeMeetingCapture(const NativeMeetingCapture&) = delete;
  NativeMeetingCapture& operator=(const NativeMeetingCapture&) = delete;

  ~NativeMeetingCapture() override {
    const auto taken = ownership().lock();
    tq_mac_meeting_capture_stop(/*discard_buffered=*/true);
    *taken = false;
  }

  TqResult<MeetingCaptureRead> read(MeetingTrack track, std::size_t max_samples) override {
    // The native side refuses a null buffer, which an empty vector may have.
    MeetingCaptureRead result{.samples = std::vector<float>(std::max<std::size_t>(max_samples, 1))};
    const std::int64_t count =
        tq_mac_meeting_capture_read(std::to_underlying(track), result.samples.data(), max_samples, &result.start_index);
    if (count < 0) return fail(TqError::OsBridge, "meeting capture track is not active");
    result.samples.resize(std::min(static_cast<std::size_t>(count), max_samples));
    return result;
  }

  MeetingCaptureHealth health() override {
    const std::string status = take_json_string(tq_mac_meeting_capture_status()).value_or("");
    return tq_base::from_json_text<MeetingCaptureHealth>(status).value_or(MeetingCaptureHealth{});
  }

  void stop() override {
    if (!std::exchange(stopped_, true)) tq_mac_meeting_capture_stop(/*discard_buffered=*/false);
  }

 private:
  bool stopped_ = false;
};

std::int32_t capture_mode(bool microphone, bool system_audio) {
  if (microphone && system_audio) return 2;
  return microphone ? 0 : 1;
}

}  // namespace

TqResult<std::unique_ptr<MeetingCaptureSession>> start(bool microphone, bool system_audio) {
  if (!microphone && !system_audio) return fail(TqError::Validation, "meeting capture needs at least one audio source");
  const auto taken = ownership().lock();
  if (*taken) {
    return fail(TqError::OsBridge, "The previous meeting capture is still shutting down. Try again in a moment.");
  }
  char* error = nullptr;
  const std::int32_t code = tq_mac_meeting_capture_start(capture_mode(microphone, system_audio), &error);
  const auto message = take_json_string(error);
  if (code != 0) {
    return fail(TqError::OsBridge,
                message.value_or("meeting capture failed to start (code " + std::to_string(code) + ")"));
  }
  *taken = true;
  return std::make_unique<NativeMeetingCapture>();
}

}  // namespace tq_os_bridge::native_adapter::native_meeting
