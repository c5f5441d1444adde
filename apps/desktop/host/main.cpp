// Quelvo [--autostart]: the desktop application.
// Quelvo --dictation press|release|toggle: the hotkey's edges, for a desktop that binds the keys itself.

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "application.hpp"
#include "dictation_remote.hpp"
#include "display_loss.hpp"
#include "shell/autostart.hpp"
#include "tq_base/log.hpp"
#include "tq_platform/linux/backend.hpp"
#include "tq_platform/linux/compositor_bindings.hpp"
#include "tq_platform/main_loop.hpp"
#include "tq_stt/openmp_spinning.hpp"
#include "tq_types/identity.hpp"
#include "web_view.hpp"

namespace tq_host {
namespace {

/// Holds our name on the session bus, unless another Quelvo does. With no bus, every start is the first.
Ref<GApplication> claim_name(Application& application) {
  const std::string name(tq_types::kBundleIdentifier);
  Ref<GApplication> instance(g_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  accept_dictation_keys(instance.get(),
                        [&application](DictationRequest request) { application.press_dictation_key(request); });
  if (!g_application_register(instance.get(), nullptr, nullptr)) instance.reset();
  return instance;
}

void show_running_window(GApplication* running) {
  g_application_activate(running);
  g_dbus_connection_flush_sync(g_application_get_dbus_connection(running), nullptr, nullptr);
  gdk_notify_startup_complete();
}

void quit_on_signals(Application& application) {
  const auto quit = [](gpointer running) -> gboolean {
    static_cast<Application*>(running)->quit();
    return G_SOURCE_CONTINUE;
  };
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, quit, &application);
}

int run(bool launched_at_login) {
  keep_remote_inspectors_out();
  keep_web_views_light();
  g_set_prgname("Quelvo");
  const auto dialog_parent = std::make_shared<tq_platform::DialogParent>();
  auto platform = tq_platform::make_linux_backend({}, tq_types::kDesktopEntryId, dialog_parent);
  if (!platform) {
    std::fputs("Quelvo needs a graphical desktop, but no display could be opened.\n", stderr);
    return 1;
  }
  tq_platform::install_backend(std::move(*platform));
  restore_volume_when_display_is_lost();

  Application application(*tq_platform::installed_backend(), launched_at_login, dialog_parent);
  const auto instance = claim_name(application);
  if (instance && g_application_get_is_remote(instance.get())) {
    // Else a build started beside an installed Quelvo would seem to run, and show the other's window.
    std::fputs("Quelvo is already running, so this start ends here.\n", stderr);
    if (!launched_at_login) show_running_window(instance.get());
    return 0;
  }

  if (instance) connect(instance.get(), "activate", &application, [](Application* running) { running->show_hub(); });
  // The compositor tells of a binding as it runs it, before the process of the binding's command has started.
  const auto main_loop = tq_platform::installed_backend()->main_loop;
  const auto bindings = tq_platform::watch_compositor_bindings([&application, main_loop](std::string_view command) {
    if (const auto key = tq_dictation_key::key_of_binding_command(command))
      main_loop->post([&application, key = *key] { application.run_bound_dictation_key(key); });
  });
  if (bindings) application.hear_compositor_bindings();
  quit_on_signals(application);
  return application.run();
}

}  // namespace
}  // namespace tq_host

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  tq_base::log::init(tq_base::log::Level::Info);
  const std::span arguments(argv, argc);
  // For a Quelvo started directly; the launcher hands these to quelvo-dictation without loading all of this.
  if (const auto key = tq_dictation_key::dictation_request(arguments))
    return tq_dictation_key::send_dictation_key(*key);
  tq_stt::start_with_brief_openmp_spinning();
  return tq_host::run(std::ranges::contains(arguments, tq_desktop::kAutostartFlag));
}
