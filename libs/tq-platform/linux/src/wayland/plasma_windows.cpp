#include "wayland/plasma_windows.hpp"

#include <algorithm>

namespace tq_platform::wayland {
namespace {

/// The oldest that the compositor serves.
constexpr std::uint32_t kVersion = 17;

}  // namespace

std::unique_ptr<PlasmaWindows> PlasmaWindows::open(std::shared_ptr<Connection> connection,
                                                   std::chrono::milliseconds time_limit) {
  if (connection->version_of(org_kde_plasma_window_management_interface) < kVersion) return nullptr;
  auto windows = std::unique_ptr<PlasmaWindows>(new PlasmaWindows(connection));
  if (!windows->manager_) return nullptr;
  // Once for the windows that are there already, once more for their states.
  connection->sync(time_limit);
  connection->sync(time_limit);
  return windows;
}

PlasmaWindows::PlasmaWindows(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {
  static const org_kde_plasma_window_management_listener listener{
      .show_desktop_changed = [](void*, org_kde_plasma_window_management*, std::uint32_t) {},
      .window = [](void*, org_kde_plasma_window_management*, std::uint32_t) {},
      .stacking_order_changed = [](void*, org_kde_plasma_window_management*, wl_array*) {},
      .stacking_order_uuid_changed = [](void*, org_kde_plasma_window_management*, const char*) {},
      .window_with_uuid = on_window_with_uuid,
      .stacking_order_changed_2 = [](void*, org_kde_plasma_window_management*) {},
  };
  connection_->request([&] {
    manager_ = static_cast<org_kde_plasma_window_management*>(
        connection_->bind(org_kde_plasma_window_management_interface, kVersion));
    if (manager_) org_kde_plasma_window_management_add_listener(manager_, &listener, this);
  });
}

PlasmaWindows::~PlasmaWindows() {
  connection_->request([&] {
    for (const auto& [handle, window] : windows_) org_kde_plasma_window_destroy(handle);
    if (manager_) org_kde_plasma_window_management_destroy(manager_);
  });
}

void PlasmaWindows::publish_active() {
  const auto active =
      std::ranges::find_if(windows_, [](const auto& entry) { return entry.second.ready && entry.second.is_active; });
  active_.replace(active == windows_.end() ? std::nullopt : std::optional(active->second.told));
}

void PlasmaWindows::on_window_with_uuid(void* self, org_kde_plasma_window_management* manager, std::uint32_t,
                                        const char* uuid) {
  static const org_kde_plasma_window_listener listener{
      .title_changed = on_title,
      .app_id_changed = on_app_id,
      .state_changed = on_state,
      .virtual_desktop_changed = [](void*, org_kde_plasma_window*, std::int32_t) {},
      .themed_icon_name_changed = [](void*, org_kde_plasma_window*, const char*) {},
      .unmapped = on_unmapped,
      .initial_state = on_initial_state,
      .parent_window = [](void*, org_kde_plasma_window*, org_kde_plasma_window*) {},
      .geometry = [](void*, org_kde_plasma_window*, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) {},
      .icon_changed = [](void*, org_kde_plasma_window*) {},
      .pid_changed = on_process,
      .virtual_desktop_entered = [](void*, org_kde_plasma_window*, const char*) {},
      .virtual_desktop_left = [](void*, org_kde_plasma_window*, const char*) {},
      .application_menu = [](void*, org_kde_plasma_window*, const char*, const char*) {},
      .activity_entered = [](void*, org_kde_plasma_window*, const char*) {},
      .activity_left = [](void*, org_kde_plasma_window*, const char*) {},
      .resource_name_changed = [](void*, org_kde_plasma_window*, const char*) {},
  };
  org_kde_plasma_window* handle = org_kde_plasma_window_management_get_window_by_uuid(manager, uuid);
  static_cast<PlasmaWindows*>(self)->windows_.try_emplace(handle);
  org_kde_plasma_window_add_listener(handle, &listener, self);
}

void PlasmaWindows::on_title(void* self, org_kde_plasma_window* handle, const char* title) {
  auto& windows = *static_cast<PlasmaWindows*>(self);
  windows.window_of(handle).told.title = title;
  windows.publish_active();
}

void PlasmaWindows::on_app_id(void* self, org_kde_plasma_window* handle, const char* app_id) {
  auto& windows = *static_cast<PlasmaWindows*>(self);
  windows.window_of(handle).told.app_id = app_id;
  windows.publish_active();
}

void PlasmaWindows::on_process(void* self, org_kde_plasma_window* handle, std::uint32_t process) {
  auto& windows = *static_cast<PlasmaWindows*>(self);
  windows.window_of(handle).told.process = static_cast<std::int32_t>(process);
  windows.publish_active();
}

void PlasmaWindows::on_state(void* self, org_kde_plasma_window* handle, std::uint32_t flags) {
  auto& windows = *static_cast<PlasmaWindows*>(self);
  windows.window_of(handle).is_active = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
  windows.publish_active();
}

void PlasmaWindows::on_initial_state(void* self, org_kde_plasma_window* handle) {
  auto& windows = *static_cast<PlasmaWindows*>(self);
  windows.window_of(handle).ready = true;
  windows.publish_active();
}

void PlasmaWindows::on_unmapped(void* self, org_kde_plasma_window* handle) {
  auto& windows = *static_cast<PlasmaWindows*>(self);
  windows.windows_.erase(handle);
  org_kde_plasma_window_destroy(handle);
  windows.publish_active();
}

}  // namespace tq_platform::wayland
