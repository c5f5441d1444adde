#include "shell/core.hpp"

#include "commands/cloud_connections.hpp"
#include "commands/dashboard.hpp"
#include "commands/dictation.hpp"
#include "commands/history.hpp"
#include "commands/mcp_servers.hpp"
#include "commands/mcp_tools.hpp"
#include "commands/meeting_recording.hpp"
#include "commands/models.hpp"
#include "commands/notetaker.hpp"
#include "commands/personalization.hpp"
#include "commands/privacy.hpp"
#include "commands/providers.hpp"
#include "commands/settings.hpp"
#include "commands/team_bundle.hpp"
#include "commands/workspace.hpp"
#include "shell/autostart.hpp"
#include "shell/dictation_hotkey.hpp"
#include "state/retention.hpp"
#include "tq_base/log.hpp"
#include "tq_stt/assemblyai.hpp"

namespace tq_desktop {
namespace {

/// Enough that no command waits behind downloads, model calls or tool calls.
constexpr std::size_t kMaxWorkers = 64;
constexpr std::chrono::seconds kPatienceWithLastDictation(5);
constexpr std::chrono::seconds kTimeToSaveMeeting(8);

}  // namespace

/// Each part uses only those above it.
struct Core::Parts {
  Parts(std::unique_ptr<AppState> owned_state, Frontend& frontend, CoreOptions options)
      : state(std::move(owned_state)),
        frontend(frontend),
        purger(start_automatic_purge(*state, options.purge_interval)),
        autostart(std::move(options.launch_program)),
        recorder(*state, options.recorder),
        dictation(*state, frontend, recorder, std::move(options.audio)),
        hotkey(make_hotkey_binder(), dictation, frontend, state->clock) {
    add_dashboard_commands(dispatcher, *state, autostart);
    add_dictation_commands(dispatcher, *state, dictation, frontend);
    add_history_commands(dispatcher, *state);
    add_meeting_recording_commands(dispatcher, *state, recorder, dictation);
    add_notetaker_commands(dispatcher, *state);
    add_provider_commands(dispatcher, *state, local_servers);
    add_cloud_connection_commands(dispatcher, *state);
    add_model_commands(dispatcher, *state);
    add_personalization_commands(dispatcher, *state);
    add_team_bundle_commands(dispatcher, *state);
    add_settings_commands(dispatcher, *state, frontend, hotkey, autostart);
    add_privacy_commands(dispatcher, *state, frontend);
    add_mcp_server_commands(dispatcher, *state);
    add_mcp_tool_commands(dispatcher, *state);
    add_workspace_commands(dispatcher, *state);
  }

  /// The stored shortcut, as at the start.
  void register_hotkey() {
    const std::scoped_lock changing(state->changing.hotkey_config);
    const auto registered = hotkey.register_quick_activation_shortcut_with_prompt(state->hotkey_config.copy(),
                                                                                  /*prompt=*/false);
    if (!registered) tq_base::log::warn("tq_desktop::shell", "no dictation hotkey", {{"error", registered.error()}});
  }

  TqResult<void> toggle(TrayToggle item) {
    switch (item) {
      case TrayToggle::HollinMode: return toggle_hollin_mode(*state, frontend);
      case TrayToggle::LaunchAtLogin: return toggle_launch_at_login(*state, frontend, autostart);
      case TrayToggle::StartInTray: return toggle_start_in_tray(*state, frontend);
    }
    std::unreachable();
  }

  const std::unique_ptr<AppState> state;
  Frontend& frontend;
  std::jthread purger;
  LocalServers local_servers;
  XdgAutostart autostart;
  meeting::MeetingRecorder recorder;
  LiveDictation dictation;
  DictationHotkey hotkey;
  Dispatcher dispatcher;
  tq_base::WorkerPool workers{kMaxWorkers};
};

Core::Core(std::unique_ptr<AppState> state, Frontend& frontend, CoreOptions options)
    : parts_(std::make_unique<Parts>(std::move(state), frontend, std::move(options))) {
  // The desktop's service that binds shortcuts may come after us, as on a slow login, or be restarted.
  parts_->hotkey.on_binding_change(
      [parts = parts_.get()] { parts->workers.post([parts] { parts->register_hotkey(); }); });
  parts_->register_hotkey();
}

Core::~Core() { shut_down(); }

AppState& Core::state() { return *parts_->state; }

const Dispatcher& Core::dispatcher() const { return parts_->dispatcher; }

void Core::submit(std::string command, Json arguments, Reply reply) {
  // Shared, since a task that is refused is gone, and its caller must still be answered.
  const auto answer = std::make_shared<Reply>(std::move(reply));
  const bool posted = parts_->workers.post([this, command = std::move(command), arguments = std::move(arguments),
                                            answer] { (*answer)(parts_->dispatcher.dispatch(command, arguments)); });
  if (!posted) (*answer)(refuse("Quelvo is quitting."));
}

void Core::toggle_dictation() { parts_->hotkey.toggle(parts_->state->hotkey_config.copy().mode); }

void Core::drive_hotkey(HotkeyEdge edge, std::uint64_t sender_started) {
  parts_->hotkey.drive(edge, parts_->state->hotkey_config.copy(), sender_started);
}

void Core::toggle(TrayToggle item) {
  parts_->workers.post([this, item] {
    if (const auto toggled = parts_->toggle(item); !toggled) {
      tq_base::log::error("tq_desktop::shell", "tray item failed",
                          {{"error", CommandError(toggled.error()).message()}});
    }
  });
}

void Core::shut_down() {
  std::stop_source& quitting = parts_->state->quitting;
  parts_->hotkey.shut_down();
  {
    // Words that are already spoken get a moment to arrive. Then, or when they have, all else is told to give up.
    const std::jthread patience([&](const std::stop_token& arrived) {
      tq_base::system_clock().sleep_for(kPatienceWithLastDictation, arrived);
      quitting.request_stop();
    });
    parts_->dictation.shut_down();
  }
  parts_->recorder.shutdown(kTimeToSaveMeeting);
  parts_->workers.finish();
  tq_stt::assemblyai::wait_for_remote_cleanups();
}

}  // namespace tq_desktop
