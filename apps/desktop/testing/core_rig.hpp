#pragma once

#include "shell/core.hpp"
#include "tq_os_bridge/simulated.hpp"
#include "tq_platform/scripted/audio_capture.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop {

/// Remembers what the user would have seen.
class RecordingFrontend final : public Frontend {
 public:
  void emit(std::string_view name, const Json& payload) override;
  void show_in_tray(DictationStatus status) override { tray_status.replace(status); }
  void set_tray_check(TrayToggle item, bool checked) override { (*tray_checks.lock())[item] = checked; }

  /// The payloads of one event, oldest first.
  std::vector<Json> payloads(std::string_view name) const;

  tq_base::Guarded<std::vector<std::pair<std::string, Json>>> events;
  tq_base::Guarded<DictationStatus> tray_status;
  tq_base::Guarded<std::map<TrayToggle, bool>> tray_checks;
};

/// The real core on a real database and vault, driven through its dispatcher with JSON.
class CoreRig {
 public:
  struct Options {
    /// Null gives a simulated bridge.
    std::shared_ptr<tq_os_bridge::DesktopOsBridge> bridge;
    tq_base::Clock* clock = &tq_base::system_clock();
    std::chrono::milliseconds purge_interval = std::chrono::hours(1);
    meeting::RecorderSettings recorder;
  };

  CoreRig() : CoreRig(Options()) {}
  explicit CoreRig(Options options);

  /// Quits in order, and starts again on the same data.
  void restart();

  Core& core() { return *core_; }
  AppState& state() { return core_->state(); }
  tq_os_bridge::SimulatedOsBridge& simulated() { return *options_.bridge->as_simulated(); }

  CommandAnswer call(std::string_view command, std::string_view arguments = "{}");
  /// The result. An error ends the test.
  Json ok(std::string_view command, std::string_view arguments = "{}",
          std::source_location where = std::source_location::current());
  /// The error's text, or "(no error)".
  std::string error(std::string_view command, std::string_view arguments = "{}");

  /// Runs SQL behind the core's back: a trigger that raises makes a store fail.
  void execute_sql(const char* sql);
  /// From now on, storing a setting fails with "disk is full".
  void break_settings();
  /// Oldest first.
  std::vector<tq_types::AuditEvent> audit_events();

  const tq_test::TempDir data_dir;
  RecordingFrontend frontend;
  const std::shared_ptr<tq_platform::ScriptedAudioCapture> audio =
      std::make_shared<tq_platform::ScriptedAudioCapture>();

 private:
  Options options_;
  // The autostart entry lives outside the data, and one rig's would pass on to the next in the process.
  const tq_test::TempDir config_home_;
  const tq_test::ScopedVariable config_home_variable_{"XDG_CONFIG_HOME", config_home_.path().string()};
  std::optional<Core> core_;
};

}  // namespace tq_desktop
