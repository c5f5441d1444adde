#pragma once

#include <map>
#include <optional>

#include "plasma-window-management.h"
#include "tq_base/guarded.hpp"
#include "wayland/connection.hpp"
#include "wayland/toplevels.hpp"

namespace tq_platform::wayland {

/// The windows that KWin tells of through its own window-management protocol, which it offers only to a program whose
/// desktop file asks for it (X-KDE-Wayland-Interfaces). Safe from any thread.
class PlasmaWindows {
 public:
  /// Null when the compositor does not offer it.
  static std::unique_ptr<PlasmaWindows> open(std::shared_ptr<Connection> connection,
                                             std::chrono::milliseconds time_limit);
  ~PlasmaWindows();

  /// The window with the keyboard's focus, as the compositor last told. Never waits. Nothing once the connection has
  /// broken: the window that was active then may have gone.
  std::optional<Toplevel> active() const { return connection_->is_broken() ? std::nullopt : active_.copy(); }

 private:
  struct Window {
    Toplevel told;
    bool is_active = false;
    /// Its first state is complete only at `initial_state`.
    bool ready = false;
  };

  explicit PlasmaWindows(std::shared_ptr<Connection> connection);
  void publish_active();
  Window& window_of(org_kde_plasma_window* handle) { return windows_[handle]; }

  static void on_window_with_uuid(void* self, org_kde_plasma_window_management*, std::uint32_t, const char* uuid);
  static void on_title(void* self, org_kde_plasma_window* handle, const char* title);
  static void on_app_id(void* self, org_kde_plasma_window* handle, const char* app_id);
  static void on_process(void* self, org_kde_plasma_window* handle, std::uint32_t process);
  static void on_state(void* self, org_kde_plasma_window* handle, std::uint32_t flags);
  static void on_initial_state(void* self, org_kde_plasma_window* handle);
  static void on_unmapped(void* self, org_kde_plasma_window* handle);

  const std::shared_ptr<Connection> connection_;
  /// These under the connection's lock.
  org_kde_plasma_window_management* manager_ = nullptr;
  std::map<org_kde_plasma_window*, Window> windows_;

  tq_base::Guarded<std::optional<Toplevel>> active_;
};

}  // namespace tq_platform::wayland
