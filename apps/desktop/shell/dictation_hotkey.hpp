#pragma once

#include <optional>

#include "shell/hotkey_binder.hpp"

namespace tq_desktop {

/// The dictation hotkey: which shortcut is really bound, and the way from its edges to a dictation.
class DictationHotkey final : public HotkeyService {
 public:
  DictationHotkey(std::unique_ptr<HotkeyBinder> binder, LiveDictation& dictation, Frontend& frontend,
                  const tq_base::Clock& clock);
  ~DictationHotkey() override { shut_down(); }

  Result<void, std::string> register_quick_activation_shortcut_with_prompt(const tq_types::HotkeyConfig& config,
                                                                           bool prompt) override;
  HotkeyRuntimeStatus current_hotkey_runtime_status() const override { return status_.copy(); }

  /// Starts or stops a dictation, in turn with the hotkey's own edges. Returns at once.
  void toggle(tq_types::DictationMode mode);

  /// An edge from outside the binder, as the bound shortcut's would be. A press while the last one is still down is
  /// dropped, as key repeat sends them. Each edge comes by a process of its own, so a tap's release may overtake its
  /// press: a press soon after a release that had none before it is followed by that release again. Returns at once.
  void drive(HotkeyEdge edge, const tq_types::HotkeyConfig& config);

  /// Lets go of the shortcut for good.
  void shut_down();

 private:
  Result<HotkeyRuntimeStatus, std::string> bind_or_fall_back(HotkeyBinder& binder, const tq_types::HotkeyConfig& config,
                                                             bool prompt);
  void on_edge(const tq_types::HotkeyConfig& active, HotkeyEdge edge);

  Frontend& frontend_;
  const tq_base::Clock& clock_;
  HotkeyHandler handler_;
  /// Null once shut down.
  tq_base::Guarded<std::unique_ptr<HotkeyBinder>> binder_;
  tq_base::Guarded<HotkeyRuntimeStatus> status_;
  struct DrivenKey {
    bool down = false;
    /// A release that came while the key was up.
    std::optional<tq_base::Instant> early_release;
  };
  tq_base::Guarded<DrivenKey> driven_;
  /// Edges come on the main thread, which must not wait for a microphone.
  tq_base::WorkerPool edges_{1};
};

}  // namespace tq_desktop
