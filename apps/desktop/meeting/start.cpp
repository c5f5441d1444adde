#include "meeting/start.hpp"

namespace tq_desktop::meeting {
namespace {

Result<void, std::string> obtain_permissions(tq_os_bridge::DesktopOsBridge& bridge, bool microphone, bool speech) {
  using tq_os_bridge::permission_is_granted;
  if (!microphone && !speech) return {};
  TQ_TRY(const auto answer, bridge.request_meeting_permissions(microphone, speech).transform_error(user_message));
  // A microphone that only gave silence lately may be muted. That is reported at the end, if it lasts.
  if (microphone && !permission_is_granted(answer.microphone_status) && answer.microphone_status != "silent_zero_trap")
    return std::unexpected(bridge.phrases().meeting_microphone_denied);
  if (speech && !permission_is_granted(answer.speech_status))
    return std::unexpected(bridge.phrases().meeting_speech_denied);
  return {};
}

}  // namespace

Result<MeetingBackends, std::string> prepare_native_backends(AppState& state, CaptureMode mode,
                                                             tq_base::WorkerPool& background,
                                                             const std::function<bool()>& was_cancelled) {
  tq_os_bridge::DesktopOsBridge& bridge = *state.bridge;
  if (!bridge.supports_meeting_capture()) {
    return std::unexpected(
        "Meeting recording is not available in this build: it needs the native macOS audio engine (macOS 14.2 or "
        "later).");
  }
  TQ_TRY(auto transcriber, resolve_meeting_transcriber(state, background));
  TQ_CHECK(obtain_permissions(bridge, needs_microphone(mode), transcriber->uses_os_speech_recognizer()));
  if (was_cancelled()) return std::unexpected(std::string(kCancelled));
  TQ_TRY(auto capture,
         bridge.start_meeting_capture(needs_microphone(mode), needs_system_audio(mode)).transform_error(user_message));
  return MeetingBackends{std::move(capture), std::move(transcriber)};
}

std::string user_message(const TqError& error) {
  const bool stands_alone =
      error.kind == TqError::ProviderConfig || error.kind == TqError::OsBridge || error.kind == TqError::Validation;
  return stands_alone ? error.message : error.to_string();
}

}  // namespace tq_desktop::meeting
