#include "application.hpp"

#include <latch>

#include "shell/autostart.hpp"
#include "state/start_up.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/log.hpp"
#include "tq_security/os_key_store.hpp"
#include "tq_types/identity.hpp"

namespace tq_host {
namespace {

namespace fs = std::filesystem;
using tq_base::Json;
using tq_desktop::AppState;
using tq_desktop::Core;
using tq_desktop::TrayToggle;
using tq_dictation_key::BindingEchoes;

tq_types::TqResult<std::unique_ptr<AppState>> open_state(const fs::path& data_dir) {
  auto bridge = tq_os_bridge::create_default_bridge();
  // It would report text as inserted that went nowhere.
  if (bridge->as_simulated()) return tq_types::fail(tq_types::TqError::OsBridge, "the desktop cannot be reached");
  return tq_desktop::open_app_state(
      {.data_dir = data_dir, .keychain = std::make_shared<tq_security::OsKeyStore>(), .bridge = std::move(bridge)});
}

fs::path launch_program() {
  return tq_base::environment_variable("QUELVO_LAUNCHER").value_or(tq_base::executable_path());
}

void wait_for(const std::stop_token& stop) {
  std::latch stopped(1);
  const std::stop_callback wake(stop, [&] { stopped.count_down(); });
  stopped.wait();
}

}  // namespace

Application::Application(const tq_platform::Backend& platform, bool launched_at_login,
                         std::shared_ptr<tq_platform::DialogParent> dialog_parent)
    : platform_(platform), launched_at_login_(launched_at_login), dialog_parent_(std::move(dialog_parent)) {}

int Application::run() {
  gtk_window_set_default_icon(draw_window_icon().get());
  const auto data_dir = tq_desktop::application_data_dir();
  data_dir ? start(*data_dir) : on_start_up_failed(data_dir.error());
  g_main_loop_run(loop_.get());
  return exit_status_;
}

void Application::start(const fs::path& data_dir) {
  // Private, before the web view makes it otherwise. If this fails, so does the state, and says why.
  g_mkdir_with_parents(data_dir.c_str(), 0700);
  core_thread_ = std::jthread([this, data_dir](const std::stop_token& quit) {
    run_core(data_dir, quit);
    platform_.main_loop->post([this] { g_main_loop_quit(loop_.get()); });
  });
  window_.emplace(
      data_dir / "web_view", *platform_.main_loop,
      [this](std::string command, Json arguments, Core::Reply reply) {
        with_core([command = std::move(command), arguments = std::move(arguments), reply = std::move(reply)](
                      Core& core) mutable { core.submit(command, std::move(arguments), std::move(reply)); });
      },
      dialog_parent_);
}

void Application::run_core(const fs::path& data_dir, const std::stop_token& quit) {
  auto state = open_state(data_dir);
  if (state) return serve(std::move(*state), quit);
  post_unless_quitting([this, error = state.error()] { on_start_up_failed(error); });
  wait_for(quit);
}

void Application::serve(std::unique_ptr<AppState> state, const std::stop_token& quit) {
  const fs::path icon_folder = fs::path(g_get_user_runtime_dir()) / tq_types::kBundleIdentifier;
  if (!write_tray_icons(icon_folder)) tq_base::log::warn("tq_desktop::host", "tray icons not written");
  post_unless_quitting([this, icon_folder] { build_tray(icon_folder); });
  set_tray_check(TrayToggle::HollinMode, state->hollin_mode());
  set_tray_check(TrayToggle::StartInTray, state->start_in_tray.copy());
  set_tray_check(TrayToggle::LaunchAtLogin, tq_desktop::XdgAutostart(launch_program()).is_enabled().value_or(false));

  // Before the core, whose first binding of the hotkey may ask the user: the desktop's question then comes above the
  // Hub, where a Hub that came after would cover it.
  post_unless_quitting([this, shown = !launched_at_login_ && !state->start_in_tray.copy()] {
    shown ? show_hub() : dialog_parent_->set("");
  });
  Core core(std::move(state), *this, {.audio = platform_.audio_capture, .launch_program = launch_program()});
  post_unless_quitting([this, &core, warning = start_up_warning(core.state())] { on_core_ready(core, warning); });
  wait_for(quit);
}

void Application::build_tray(const fs::path& icon_folder) {
  tray_.emplace(icon_folder,
                TrayActions{
                    .open_hub = [this] { show_hub(); },
                    .toggle_dictation = [this] { with_core([](Core& core) { core.toggle_dictation(); }); },
                    .toggle = [this](TrayToggle item) { with_core([item](Core& core) { core.toggle(item); }); },
                    // Later, since quitting destroys the menu that is calling.
                    .quit = [this] { post_unless_quitting([this] { quit(); }); },
                });
}

void Application::on_core_ready(Core& core, const std::optional<std::string>& warning) {
  core_ = &core;
  for (CoreTask& task : std::exchange(waiting_for_core_, {})) task(core);
  if (warning) show_notice(GTK_MESSAGE_WARNING, "Quelvo started without its vault", *warning);
}

void Application::on_start_up_failed(const tq_desktop::CommandError& error) {
  exit_status_ = 1;
  window_.reset();
  dialog_parent_->set("");
  show_notice(GTK_MESSAGE_ERROR, "Quelvo could not start", error.message(), [this] { quit(); });
}

void Application::with_core(CoreTask task) {
  if (core_) return task(*core_);
  waiting_for_core_.push_back(std::move(task));
}

void Application::show_hub() {
  if (window_ && !is_quitting_) window_->show();
}

void Application::run_bound_dictation_key(DictationKey key) {
  take_dictation_key(BindingEchoes::Way::Told, {.key = key});
}

void Application::press_dictation_key(DictationRequest request) {
  take_dictation_key(BindingEchoes::Way::Brought, request);
}

void Application::take_dictation_key(BindingEchoes::Way way, DictationRequest request) {
  drive_overdue_dictation_keys();
  switch (binding_echoes_.arrive(way, request, BindingEchoes::Clock::now())) {
    case BindingEchoes::Verdict::Counts: return drive_dictation_key(request);
    case BindingEchoes::Verdict::Echo: return;
    case BindingEchoes::Verdict::Waits:
      return platform_.main_loop->post_after(BindingEchoes::kToldWait, [this] { drive_overdue_dictation_keys(); });
  }
}

void Application::drive_overdue_dictation_keys() {
  for (const DictationRequest& request : binding_echoes_.overdue(BindingEchoes::Clock::now()))
    drive_dictation_key(request);
}

void Application::drive_dictation_key(DictationRequest request) {
  with_core([request](Core& core) {
    switch (request.key) {
      case DictationKey::Press: return core.drive_hotkey(tq_desktop::HotkeyEdge::Pressed, request.sender_started);
      case DictationKey::Release: return core.drive_hotkey(tq_desktop::HotkeyEdge::Released, request.sender_started);
      case DictationKey::Toggle: return core.toggle_dictation();
    }
  });
}

void Application::quit() {
  is_quitting_ = true;
  core_ = nullptr;
  tray_.reset();
  if (window_) window_->hide();
  core_thread_.joinable() ? void(core_thread_.request_stop()) : g_main_loop_quit(loop_.get());
}

void Application::emit(std::string_view name, const Json& payload) {
  post_unless_quitting([this, name = std::string(name), payload] { window_->emit(name, payload); });
}

void Application::show_in_tray(tq_desktop::DictationStatus status) {
  post_unless_quitting([this, status] { tray_->show_status(status); });
}

void Application::set_tray_check(TrayToggle item, bool checked) {
  post_unless_quitting([this, item, checked] { tray_->set_check(item, checked); });
}

void Application::post_unless_quitting(tq_platform::MainLoop::Task task) {
  platform_.main_loop->post([this, task = std::move(task)]() mutable {
    if (!is_quitting_) task();
  });
}

}  // namespace tq_host
