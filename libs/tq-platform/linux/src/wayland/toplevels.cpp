#include "wayland/toplevels.hpp"

#include <algorithm>
#include <span>

namespace tq_platform::wayland {

std::unique_ptr<Toplevels> Toplevels::open(std::shared_ptr<Connection> connection,
                                           std::chrono::milliseconds time_limit) {
  auto toplevels = std::unique_ptr<Toplevels>(new Toplevels(connection));
  if (!toplevels->manager_) return nullptr;
  // The windows that are there already come with the answer.
  connection->sync(time_limit);
  return toplevels;
}

Toplevels::Toplevels(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {
  static const zwlr_foreign_toplevel_manager_v1_listener listener{.toplevel = on_toplevel,
                                                                  .finished = on_manager_finished};
  // Bound and heard at once: the manager tells of the windows as soon as it is bound.
  connection_->request([&] {
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        connection_->bind(zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (manager_) zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
  });
}

Toplevels::~Toplevels() {
  connection_->request([&] {
    for (const auto& [handle, window] : windows_) zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
  });
}

void Toplevels::publish_active() {
  const auto active = std::ranges::find_if(windows_, [](const auto& entry) { return entry.second.is_active; });
  active_.replace(active == windows_.end() ? std::nullopt : std::optional(active->second.told));
}

void Toplevels::on_toplevel(void* self, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
  static const zwlr_foreign_toplevel_handle_v1_listener listener{
      .title = on_title,
      .app_id = on_app_id,
      .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
      .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
      .state = on_state,
      .done = on_done,
      .closed = on_closed,
      .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
  };
  static_cast<Toplevels*>(self)->windows_.try_emplace(handle);
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, self);
}

void Toplevels::on_manager_finished(void* self, zwlr_foreign_toplevel_manager_v1* manager) {
  zwlr_foreign_toplevel_manager_v1_destroy(manager);
  static_cast<Toplevels*>(self)->manager_ = nullptr;
}

void Toplevels::on_title(void* self, zwlr_foreign_toplevel_handle_v1* handle, const char* title) {
  static_cast<Toplevels*>(self)->windows_[handle].pending.title = title;
}

void Toplevels::on_app_id(void* self, zwlr_foreign_toplevel_handle_v1* handle, const char* app_id) {
  static_cast<Toplevels*>(self)->windows_[handle].pending.app_id = app_id;
}

void Toplevels::on_state(void* self, zwlr_foreign_toplevel_handle_v1* handle, wl_array* state) {
  const std::span states(static_cast<const std::uint32_t*>(state->data), state->size / sizeof(std::uint32_t));
  static_cast<Toplevels*>(self)->windows_[handle].pending_active =
      std::ranges::contains(states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED);
}

void Toplevels::on_done(void* self, zwlr_foreign_toplevel_handle_v1* handle) {
  auto& toplevels = *static_cast<Toplevels*>(self);
  Window& window = toplevels.windows_[handle];
  window.told = window.pending;
  window.is_active = window.pending_active;
  toplevels.publish_active();
}

void Toplevels::on_closed(void* self, zwlr_foreign_toplevel_handle_v1* handle) {
  auto& toplevels = *static_cast<Toplevels*>(self);
  toplevels.windows_.erase(handle);
  zwlr_foreign_toplevel_handle_v1_destroy(handle);
  toplevels.publish_active();
}

}  // namespace tq_platform::wayland
