#pragma once

#include <atomic>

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
  /// dropped, as key repeat sends them. Each edge comes from a command of its own, which the desktop starts in the
  /// order of the keys, at `sender_started`; a release may still overtake its press, and is then applied right after
  /// it. 0 when unknown. Returns at once.
  void drive(HotkeyEdge edge, const tq_types::HotkeyConfig& config, std::uint64_t sender_started = 0);

  /// `handler` runs on the main thread each time the system's way to bind shortcuts has changed, until shut down: the
  /// shortcut then holds nothing and must be registered again. It must be quick.
  void on_binding_change(std::function<void()> handler);

  /// Lets go of the shortcut for good.
  void shut_down();

 private:
  Result<HotkeyRuntimeStatus, std::string> bind_or_fall_back(HotkeyBinder& binder, const tq_types::HotkeyConfig& config,
                                                             bool prompt);
  void on_edge(const tq_types::HotkeyConfig& active, HotkeyEdge edge);

  Frontend& frontend_;
  const tq_base::Clock& clock_;
  /// What the desktop's own key bindings would run: the launcher that starts Quelvo, where there is one.
  const std::string program_path_;
  HotkeyHandler handler_;
  /// Null once shut down.
  tq_base::Guarded<std::unique_ptr<HotkeyBinder>> binder_;
  tq_base::Guarded<HotkeyRuntimeStatus> status_;
  struct Driven {
    bool down = false;
    /// The start of a release that came while nothing was down, whose press may still be on its way.
    std::optional<std::uint64_t> early_release;
  };
  tq_base::Guarded<Driven> driven_;
  /// Edges come on the main thread, which must not wait for a microphone.
  tq_base::WorkerPool edges_{1};
};

}  // namespace tq_desktop
