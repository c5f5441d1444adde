#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "commands/dispatcher.hpp"
#include "dictation/hotkey_handler.hpp"
#include "meeting/settings.hpp"
#include "state/app_state.hpp"
#include "state/shell_services.hpp"

namespace tq_platform {
class AudioCapture;
}

namespace tq_desktop {

struct CoreOptions {
  /// Null where there is no microphone to be had.
  std::shared_ptr<tq_platform::AudioCapture> audio;
  /// What the desktop runs at login.
  std::filesystem::path launch_program;
  std::chrono::milliseconds purge_interval = std::chrono::hours(1);
  meeting::RecorderSettings recorder;
};

/// The whole application but its window and tray. Safe from any thread. Making it, shutting it down and `dispatch` can
/// wait for the platform's main thread, so they are for a worker while the main loop runs.
class Core {
 public:
  using Reply = std::move_only_function<void(CommandAnswer)>;

  /// Purges what has expired and registers the hotkey. The frontend must outlive the core.
  Core(std::unique_ptr<AppState> state, Frontend& frontend, CoreOptions options);
  ~Core();

  AppState& state();
  const Dispatcher& dispatcher() const;

  /// Runs a command on a worker and replies there, exactly once. Returns at once.
  void submit(std::string command, Json arguments, Reply reply);

  /// The tray's dictation item. Returns at once.
  void toggle_dictation();
  /// An edge of the hotkey that came another way than the bound shortcut, as from the desktop's own key binding, whose
  /// command started at `sender_started` (see `DictationHotkey::drive`). Returns at once.
  void drive_hotkey(HotkeyEdge edge, std::uint64_t sender_started = 0);
  /// One of the tray's check items. Returns at once; the frontend then learns how the item stands.
  void toggle(TrayToggle item);

  /// Restores the volume, saves a running meeting, lets go of the hotkey, and waits for the commands in flight, which
  /// are asked to give up. Later commands are refused.
  void shut_down();

 private:
  struct Parts;
  const std::unique_ptr<Parts> parts_;
};

}  // namespace tq_desktop
