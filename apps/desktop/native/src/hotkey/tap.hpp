#pragma once

#include <functional>
#include <vector>

#include "hotkey/state_machine.hpp"
#include "tq_base/guarded.hpp"
#include "tq_platform/backend.hpp"
#include "tq_platform/keyboard.hpp"

namespace tq_native {

enum class HotkeyTapError { AccessibilityPermissionDenied, EventTapCreationFailed };
TQ_ENUM_NAMES(HotkeyTapError, "accessibilityPermissionDenied", "eventTapCreationFailed")

/// Watches the keyboard for its bindings, and takes no key from anybody.
class HotkeyTap {
 public:
  /// Runs on the main thread, and may stop or destroy the tap.
  using Handler = std::function<void(const HotkeyEvent&)>;

  HotkeyTap(const tq_platform::Backend& backend, const std::vector<HotkeyBinding>& bindings);
  HotkeyTap(const HotkeyTap&) = delete;
  HotkeyTap& operator=(const HotkeyTap&) = delete;
  ~HotkeyTap() { stop(); }

  /// Main thread only. A second start replaces the handler and keeps what is held; a failed one changes nothing.
  tq_base::Result<void, HotkeyTapError> start(bool prompt_accessibility, Handler on_event);
  /// Safe from any thread. A dictation that is running gets no event.
  void stop();

 private:
  struct State {
    std::vector<HotkeyStateMachine> machines;
    std::unique_ptr<tq_platform::KeyTap> key_tap;
    Handler on_event;
  };
  using SharedState = tq_base::Guarded<State>;

  static void handle(SharedState& shared, const tq_platform::KeyEvent& key_event, tq_base::Instant now);
  bool can_see_every_binding() const;

  const tq_platform::Backend& backend_;
  /// Shared with an event that is being delivered.
  std::shared_ptr<SharedState> state_ = std::make_shared<SharedState>();
};

}  // namespace tq_native
