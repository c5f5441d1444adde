#include "native_adapter/native_bridge.hpp"

#include "hud_states.hpp"
#include "native_adapter/ffi.hpp"
#include "native_adapter/native_meeting.hpp"
#include "tq_base/log.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/simulated.hpp"
#include "tq_platform/backend.hpp"
#include "tq_platform/keyboard.hpp"

namespace tq_os_bridge {

std::shared_ptr<DesktopOsBridge> create_default_bridge() { return native_adapter::MacNativeOsBridge::new_auto(); }

}  // namespace tq_os_bridge

namespace tq_os_bridge::native_adapter {
namespace {

namespace log = tq_base::log;
using tq_types::fail;
using tq_types::TqError;

constexpr float kDuckingLevel = 0.15f;

TqResult<OsPermissionsSnapshot> take_permissions(char* reply, const std::string& function) {
  const auto text = take_json_string(reply);
  if (!text) return fail(TqError::OsBridge, function + " returned null");
  auto snapshot = tq_base::from_json_text<OsPermissionsSnapshot>(*text);
  if (!snapshot) return fail(TqError::OsBridge, "failed to parse permissions snapshot: " + snapshot.error().message);
  return std::move(*snapshot);
}

}  // namespace

std::shared_ptr<DesktopOsBridge> MacNativeOsBridge::new_auto() {
  if (!tq_mac_init()) {
    log::warn(kLogTarget, "native bridge unavailable; using SimulatedOsBridge (no HUD/hotkey tap)");
    return std::make_shared<SimulatedOsBridge>();
  }
  log::info(kLogTarget, "native bridge initialized (tq_mac_init ok)");
  return std::make_shared<MacNativeOsBridge>();
}

TqResult<tq_types::Insertion> MacNativeOsBridge::paste_text(std::string_view text) {
  TQ_TRY(const std::string payload, to_c_string(text));
  switch (tq_mac_inject_text(payload.c_str(), /*allow_clipboard_fallback=*/true)) {
    case 0:
    case 1: return tq_types::Insertion::Confirmed;
    case 2: return tq_types::Insertion::Unconfirmed;
    case -1: return fail(TqError::OsBridge, "invalid text injection payload");
    case -2: return fail(TqError::ContextBlocked, "text injection blocked by native macOS security guard");
    case -4: return fail(TqError::ContextBlocked, std::string(tq_types::kFocusTakenBeforeThePaste));
    case -5: return fail(TqError::OsBridge, "this window takes no paste keys");
    default: {
      const tq_platform::Backend* backend = tq_platform::installed_backend();
      // Where the desktop keeps keys from us, the user can do something about it only once told.
      if (auto why = backend && backend->keyboard ? backend->keyboard->why_keys_cannot_be_sent() : std::nullopt)
        return fail(TqError::OsBridge, std::move(*why));
      return fail(TqError::OsBridge, "accessibility permission missing or text injection failed");
    }
  }
}

bool MacNativeOsBridge::copy_to_clipboard(std::string_view text) {
  const auto payload = to_c_string(text);
  return payload && tq_mac_copy_to_clipboard(payload->c_str());
}

std::optional<std::string> MacNativeOsBridge::read_clipboard_text() {
  return take_json_string(tq_mac_clipboard_text());
}

TqResult<void> MacNativeOsBridge::update_hud(const tq_types::LiveContextInspection* inspection,
                                             std::string_view preview) {
  return push_hud_state(processing_hud_state(inspection, preview, {0.2f, 0.5f, 0.7f, 0.4f, 0.2f}));
}

TqResult<void> MacNativeOsBridge::push_hud_state(const tq_types::HudState& state) {
  if (!tq_mac_hud_update(tq_base::to_json(NativeHudRenderState::from(state)).dump().c_str())) {
    log::warn(kLogTarget, "tq_mac_hud_update rejected HUD payload");
    return fail(TqError::OsBridge, "tq_mac_hud_update returned false");
  }
  log::debug(kLogTarget, "HUD state pushed to native panel", {{"visible", state.visible}});
  return {};
}

TqResult<void> MacNativeOsBridge::set_audio_ducking(bool ducked) {
  if (ducked ? tq_mac_duck_audio(kDuckingLevel) : tq_mac_restore_audio()) return {};
  return fail(TqError::OsBridge, "audio ducking toggle failed");
}

bool MacNativeOsBridge::is_mic_muted() { return tq_mac_is_mic_muted(); }

bool MacNativeOsBridge::unmute_mic() { return tq_mac_unmute_mic(); }

TqResult<OsPermissionsSnapshot> MacNativeOsBridge::check_permissions(bool prompt) {
  return take_permissions(tq_mac_check_permissions(prompt), "tq_mac_check_permissions");
}

TqResult<OsPermissionsSnapshot> MacNativeOsBridge::request_stt_permissions() {
  return take_permissions(tq_mac_stt_request_auth(), "tq_mac_stt_request_auth");
}

TqResult<OsPermissionsSnapshot> MacNativeOsBridge::request_meeting_permissions(bool microphone, bool speech) {
  return take_permissions(tq_mac_meeting_request_permissions(microphone, speech), "tq_mac_meeting_request_permissions");
}

TqResult<std::unique_ptr<MeetingCaptureSession>> MacNativeOsBridge::start_meeting_capture(bool microphone,
                                                                                          bool system_audio) {
  return native_meeting::start(microphone, system_audio);
}

const tq_platform::Phrases& MacNativeOsBridge::phrases() const {
  const tq_platform::Backend* backend = tq_platform::installed_backend();
  return backend ? backend->phrases : DesktopOsBridge::phrases();
}

}  // namespace tq_os_bridge::native_adapter
