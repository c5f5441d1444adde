#pragma once

#include <thread>

#include "dictation_remote.hpp"
#include "hub_window.hpp"
#include "tq_dictation_key/binding_echoes.hpp"
#include "tq_platform/backend.hpp"
#include "tray.hpp"

namespace tq_host {

/// Joins the core to the window and the tray. The core is made and ended on a thread of its own, because both take
/// time and need the main loop to run; everything else here is for the main thread.
class Application final : private tq_desktop::Frontend {
 public:
  /// `platform` must be the installed back end, whose portals' questions stand above what `dialog_parent` names.
  Application(const tq_platform::Backend& platform, bool launched_at_login,
              std::shared_ptr<tq_platform::DialogParent> dialog_parent);

  /// Runs the main loop until the application has quit, and gives the exit status.
  int run();
  void show_hub();
  /// From a key binding of the desktop's own, as the hotkey's edges.
  void press_dictation_key(DictationRequest request);
  /// The same, as the compositor tells that it ran the binding. The binding's command brings the same key again, as a
  /// rule later, but on a busy machine sometimes first: each key counts once, in the compositor's order.
  void run_bound_dictation_key(DictationKey key);
  /// The compositor tells of its bindings, so that each key that a binding's command brings comes twice.
  void hear_compositor_bindings() { binding_echoes_.hear_compositor_tell(); }
  /// Returns at once; `run` returns when the core has shut down.
  void quit();

 private:
  using CoreTask = std::move_only_function<void(tq_desktop::Core&)>;

  // On the core's thread.
  void run_core(const std::filesystem::path& data_dir, const std::stop_token& quit);
  void serve(std::unique_ptr<tq_desktop::AppState> state, const std::stop_token& quit);

  // From any thread.
  void emit(std::string_view name, const tq_base::Json& payload) override;
  void show_in_tray(tq_desktop::DictationStatus status) override;
  void set_tray_check(tq_desktop::TrayToggle item, bool checked) override;
  void post_unless_quitting(tq_platform::MainLoop::Task task);

  void start(const std::filesystem::path& data_dir);
  void build_tray(const std::filesystem::path& icon_folder);
  void on_core_ready(tq_desktop::Core& core, const std::optional<std::string>& warning);
  void on_start_up_failed(const tq_desktop::CommandError& error);
  /// At once, or as soon as the core is there; never once the application quits.
  void with_core(CoreTask task);
  /// On the main thread, as the keys come.
  void take_dictation_key(tq_dictation_key::BindingEchoes::Way way, DictationRequest request);
  void drive_overdue_dictation_keys();
  void drive_dictation_key(DictationRequest request);

  const tq_platform::Backend& platform_;
  const bool launched_at_login_;
  const std::shared_ptr<tq_platform::DialogParent> dialog_parent_;
  const tq_base::Owned<GMainLoop, g_main_loop_unref> loop_{g_main_loop_new(nullptr, FALSE)};
  std::optional<HubWindow> window_;
  std::optional<Tray> tray_;
  tq_desktop::Core* core_ = nullptr;
  std::vector<CoreTask> waiting_for_core_;
  tq_dictation_key::BindingEchoes binding_echoes_;
  bool is_quitting_ = false;
  int exit_status_ = 0;
  std::jthread core_thread_;
};

}  // namespace tq_host
