#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/vocabulary.hpp"
#include "tq_types/dictation.hpp"

// What the state and the commands need from the layers above them. All of it is safe from any worker.
namespace tq_desktop {

namespace event {
inline constexpr std::string_view kDictationState = "tq://dictation-state";
inline constexpr std::string_view kDictationMeter = "tq://dictation-meter";
inline constexpr std::string_view kDictationResult = "tq://dictation-result";
inline constexpr std::string_view kMicStatus = "tq://mic-status";
inline constexpr std::string_view kHotkey = "tq://hotkey-event";
inline constexpr std::string_view kHotkeyRuntimeStatus = "tq://hotkey-runtime-status";
inline constexpr std::string_view kPrivacyPolicyUpdated = "tq://privacy-policy-updated";
inline constexpr std::string_view kStartInTrayUpdated = "tq://start-in-tray-updated";
inline constexpr std::string_view kLaunchAtLoginUpdated = "tq://launch-at-login-updated";
}  // namespace event

enum class DictationStatus { Idle, Recording, Processing, Error };
TQ_ENUM_NAMES(DictationStatus, "idle", "recording", "processing", "error")

enum class TrayToggle { HollinMode, LaunchAtLogin, StartInTray };

/// What the user sees of the core: the windows and the tray. No call waits, and none calls back into the core.
class Frontend {
 public:
  virtual ~Frontend() = default;
  /// To all windows, in the order of the calls.
  virtual void emit(std::string_view name, const Json& payload) = 0;
  virtual void show_in_tray(DictationStatus status) = 0;
  virtual void set_tray_check(TrayToggle item, bool checked) = 0;
};

struct HotkeyRuntimeStatus {
  std::string configured_shortcut;
  /// Nothing when no binding could be had.
  std::optional<std::string> active_shortcut;
  bool using_fallback = false;
  std::optional<std::string> note;
  /// What the desktop says the keys are, in its own words, where it binds them itself.
  std::optional<std::string> assigned_trigger;
  /// The desktop lets no application bind keys: the user binds them in its settings to this program's
  /// `--dictation press` and `--dictation release`.
  std::optional<std::string> desktop_binding_program;

  TQ_JSON_RECORD(HotkeyRuntimeStatus, configured_shortcut, active_shortcut, using_fallback, note, assigned_trigger,
                 desktop_binding_program)
};

class HotkeyService {
 public:
  virtual ~HotkeyService() = default;
  /// Replaces the dictation hotkey, by a fallback if need be, and announces the new status. A shortcut that does not
  /// parse fails with the parser's text and changes nothing.
  virtual Result<void, std::string> register_quick_activation_shortcut_with_prompt(const tq_types::HotkeyConfig& config,
                                                                                   bool prompt) = 0;
  virtual HotkeyRuntimeStatus current_hotkey_runtime_status() const = 0;
};

class AutostartManager {
 public:
  virtual ~AutostartManager() = default;
  virtual TqResult<bool> is_enabled() const = 0;
  /// Gives the state after the change.
  virtual TqResult<bool> set_enabled(bool enabled) = 0;
};

/// The meeting recorder, as a dictation sees it: the two never run together.
class RecorderActivity {
 public:
  virtual ~RecorderActivity() = default;
  virtual bool is_idle() const = 0;
};

}  // namespace tq_desktop
