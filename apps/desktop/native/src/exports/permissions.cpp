#include "permissions.hpp"

#include "exports/boundary.hpp"
#include "sound/mic_input_control.hpp"

using namespace tq_native;
using tq_base::log::Level;
using tq_platform::Permission;

namespace {

/// False when the user hasn't answered in time. The requests then stay open.
bool request_within(BridgeRuntime& runtime, std::chrono::milliseconds limit, bool microphone, bool speech) {
  auto ask = [=, &permissions = *runtime.backend.permissions](const std::stop_token& stop) {
    if (microphone) request_if_undecided(permissions, Permission::Microphone, stop);
    if (speech) request_if_undecided(permissions, Permission::SpeechRecognition, stop);
    return true;
  };
  return runtime.background.run_within(limit, WhenLate::LetRun, ask).has_value();
}

char* permissions_reply(BridgeRuntime& runtime, bool prompt) {
  return allocate_record(read_permissions(*runtime.backend.permissions, prompt));
}

// A prompt may need the main thread, which therefore must not wait for one.
bool refuses_main_thread(BridgeRuntime& runtime, std::string_view function) {
  if (!runtime.is_main_thread()) return false;
  log_line(Level::Warn, "{} refused on main thread", function);
  return true;
}

}  // namespace

char* tq_mac_check_permissions(bool prompt) {
  return with_runtime<char*>(nullptr, [&](BridgeRuntime& runtime) { return permissions_reply(runtime, prompt); });
}

bool tq_mac_accessibility_trusted(bool prompt) {
  return with_runtime(
      false, [&](BridgeRuntime& runtime) { return runtime.backend.permissions->is_accessibility_trusted(prompt); });
}

char* tq_mac_stt_request_auth() {
  return with_runtime<char*>(nullptr, [](BridgeRuntime& runtime) -> char* {
    if (refuses_main_thread(runtime, "tq_mac_stt_request_auth")) return nullptr;
    if (!request_within(runtime, runtime.limits.stt_permissions, /*microphone=*/true, /*speech=*/true)) return nullptr;
    return permissions_reply(runtime, /*prompt=*/false);
  });
}

char* tq_mac_meeting_request_permissions(bool request_microphone, bool request_speech) {
  return with_runtime<char*>(nullptr, [&](BridgeRuntime& runtime) -> char* {
    if (refuses_main_thread(runtime, "tq_mac_meeting_request_permissions")) return nullptr;
    request_within(runtime, runtime.limits.meeting_permissions, request_microphone, request_speech);
    return permissions_reply(runtime, /*prompt=*/false);
  });
}

bool tq_mac_unmute_mic() {
  return with_runtime(false, [](BridgeRuntime& runtime) {
    if (is_undecided(*runtime.backend.permissions, Permission::Microphone)) {
      if (runtime.is_main_thread()) {
        log_line(Level::Warn, "tq_mac_unmute_mic skipped blocking auth prompt on main thread");
        return false;
      }
      request_within(runtime, runtime.limits.unmute_permission, /*microphone=*/true, /*speech=*/false);
    }
    return mic_input_control::unmute(runtime.backend);
  });
}
