#include "exports/boundary.hpp"
#include "sound/mic_input_control.hpp"

using namespace tq_native;
using tq_base::log::Level;

bool tq_mac_duck_audio(float level) {
  return with_runtime(false, [&](BridgeRuntime& runtime) { return runtime.audio_ducker.duck(level); });
}

bool tq_mac_restore_audio() {
  return with_runtime(false, [](BridgeRuntime& runtime) { return runtime.audio_ducker.restore(); });
}

bool tq_mac_is_mic_muted() {
  return with_runtime(false, [](BridgeRuntime& runtime) { return mic_input_control::is_muted(runtime.backend); });
}

int32_t tq_mac_meeting_capture_start(int32_t mode, char** error) {
  constexpr int32_t kInvalidMode = -1;
  constexpr int32_t kOtherFailure = -9;
  clear_error(error);
  if (mode < 0 || mode > 2) {
    store_error(error, std::format("invalid meeting capture mode {}", mode));
    return kInvalidMode;
  }
  const int32_t code = with_runtime(kOtherFailure, [&](BridgeRuntime& runtime) {
    const auto started = runtime.meeting_capture.start(static_cast<MeetingCaptureMode>(mode));
    if (started) {
      log_line(Level::Info, "meeting capture started mode={}", mode);
      return 0;
    }
    log_line(Level::Warn, "meeting capture start failed code={}", started.error().code);
    store_error(error, started.error().message);
    return started.error().code;
  });
  if (code == kOtherFailure) store_error(error, "meeting capture failed to start: the native module is unavailable");
  return code;
}

int64_t tq_mac_meeting_capture_read(int32_t track, float* out, size_t max_samples, uint64_t* out_start_index) {
  if (!out || track < 0 || track > 1) return -1;
  return with_runtime<int64_t>(-1, [&](BridgeRuntime& runtime) -> int64_t {
    const auto read = runtime.meeting_capture.read(static_cast<AudioTrackKind>(track), {out, max_samples});
    if (!read) return -1;
    if (out_start_index) *out_start_index = read->first_index;
    return static_cast<int64_t>(read->count);
  });
}

char* tq_mac_meeting_capture_status() {
  // Unlike the other replies, this one keeps its null.
  return with_runtime<char*>(nullptr, [](BridgeRuntime& runtime) {
    return allocate_reply(tq_base::to_json(runtime.meeting_capture.health()));
  });
}

void tq_mac_meeting_capture_stop(bool discard_buffered) {
  with_runtime([&](BridgeRuntime& runtime) {
    runtime.meeting_capture.stop(discard_buffered);
    log_line(Level::Info, "meeting capture stopped discard={:d}", discard_buffered);
  });
}
