#include "commands/settings.hpp"

#include <format>

#include "tq_base/unicode.hpp"
#include "tq_native/tq_mac.h"
#include "tq_storage/repos/settings.hpp"

namespace tq_desktop {
namespace {

namespace keys = tq_storage::setting_keys;
using tq_types::AudioCaptureConfig;
using tq_types::HotkeyConfig;

CommandResult<HotkeyConfig> update_hotkey_config_impl(AppState& state, HotkeyService& hotkey, HotkeyConfig config) {
  config.shortcut = std::string(tq_base::trim(config.shortcut));
  if (config.shortcut.empty()) return refuse("hotkey shortcut must not be empty");

  const std::scoped_lock changing(state.changing.hotkey_config);
  if (const auto registered = hotkey.register_quick_activation_shortcut_with_prompt(config, /*prompt=*/true);
      !registered) {
    // The last shortcut was let go of for this one, which the desktop may have refused as the user answered its
    // question: that one holds again, as it is still the stored one.
    static_cast<void>(hotkey.register_quick_activation_shortcut_with_prompt(state.hotkey_config.copy(), false));
    return refuse(registered.error());
  }
  TQ_CHECK(state.store_setting(keys::kHotkeyConfig, tq_base::to_json(config)));
  state.hotkey_config.replace(config);
  TQ_CHECK(
      state.record_audit(tq_types::AuditAction::ContextEvaluated, "hotkey_config",
                         std::format("updated quick-activation shortcut={} trigger={} mode={}", config.shortcut,
                                     tq_base::enum_debug_name(config.trigger), tq_base::enum_debug_name(config.mode))));
  return config;
}

HotkeyRuntimeStatus get_hotkey_runtime_status_impl(HotkeyService& hotkey) {
  return hotkey.current_hotkey_runtime_status();
}

TqResult<AudioCaptureConfig> update_audio_capture_config_impl(AppState& state, const AudioCaptureConfig& config) {
  const std::scoped_lock changing(state.changing.audio_capture_config);
  TQ_CHECK(state.store_setting(keys::kAudioCaptureConfig, tq_base::to_json(config)));
  state.audio_capture_config.replace(config);
  return config;
}

bool get_start_in_tray_impl(AppState& state) { return state.start_in_tray.copy(); }

TqResult<bool> set_start_in_tray_impl(AppState& state, Frontend& frontend, bool enabled) {
  const std::scoped_lock changing(state.changing.start_up);
  TQ_CHECK(state.store_setting(keys::kStartInTray, enabled));
  state.start_in_tray.replace(enabled);
  frontend.set_tray_check(TrayToggle::StartInTray, enabled);
  frontend.emit(event::kStartInTrayUpdated, enabled);
  return enabled;
}

TqResult<bool> get_launch_at_login_impl(AutostartManager& autostart) { return autostart.is_enabled(); }

TqResult<bool> set_launch_at_login_impl(AppState& state, Frontend& frontend, AutostartManager& autostart,
                                        bool enabled) {
  const std::scoped_lock changing(state.changing.start_up);
  TQ_TRY(const bool applied, autostart.set_enabled(enabled));
  TQ_CHECK(state.store_setting(keys::kLaunchAtLogin, applied));
  frontend.set_tray_check(TrayToggle::LaunchAtLogin, applied);
  frontend.emit(event::kLaunchAtLoginUpdated, applied);
  return applied;
}

}  // namespace

TqResult<void> toggle_start_in_tray(AppState& state, Frontend& frontend) {
  const auto applied = set_start_in_tray_impl(state, frontend, !state.start_in_tray.copy());
  if (applied) return {};
  frontend.set_tray_check(TrayToggle::StartInTray, state.start_in_tray.copy());
  return std::unexpected(applied.error());
}

TqResult<void> toggle_launch_at_login(AppState& state, Frontend& frontend, AutostartManager& autostart) {
  const auto applied = set_launch_at_login_impl(state, frontend, autostart, !autostart.is_enabled().value_or(false));
  if (applied) return {};
  frontend.set_tray_check(TrayToggle::LaunchAtLogin, autostart.is_enabled().value_or(false));
  return std::unexpected(applied.error());
}

void add_settings_commands(Dispatcher& dispatcher, AppState& state, Frontend& frontend, HotkeyService& hotkey,
                           AutostartManager& autostart) {
  dispatcher.with().add("get_voiceover_enabled", tq_mac_voiceover_enabled);
  dispatcher.with(hotkey).add("get_hotkey_runtime_status", get_hotkey_runtime_status_impl);
  dispatcher.with(state, hotkey).add("update_hotkey_config", update_hotkey_config_impl, "config");
  dispatcher.with(state)
      .add("update_audio_capture_config", update_audio_capture_config_impl, "config")
      .add("get_start_in_tray", get_start_in_tray_impl);
  dispatcher.with(state, frontend).add("set_start_in_tray", set_start_in_tray_impl, "enabled");
  dispatcher.with(autostart).add("get_launch_at_login", get_launch_at_login_impl);
  dispatcher.with(state, frontend, autostart).add("set_launch_at_login", set_launch_at_login_impl, "enabled");
}

}  // namespace tq_desktop
