#pragma once

#include <map>
#include <optional>
#include <string>

#include "tq_base/guarded.hpp"
#include "wayland/connection.hpp"
#include "wlr-foreign-toplevel-management-unstable-v1.h"

namespace tq_platform::wayland {

struct Toplevel {
  std::string app_id;
  std::string title;
  /// 0 where the compositor does not tell.
  std::int32_t process = 0;
  bool operator==(const Toplevel&) const = default;
};

/// The windows that the compositor tells of, through the wlr foreign-toplevel protocol: the only common one that says
/// which window is active. Safe from any thread.
class Toplevels {
 public:
  /// Null when the compositor does not tell.
  static std::unique_ptr<Toplevels> open(std::shared_ptr<Connection> connection, std::chrono::milliseconds time_limit);
  ~Toplevels();

  /// The window with the keyboard's focus, as the compositor last told. Never waits. Nothing once the connection has
  /// broken: the window that was active then may have gone.
  std::optional<Toplevel> active() const { return connection_->is_broken() ? std::nullopt : active_.copy(); }

 private:
  struct Window {
    Toplevel told, pending;
    bool is_active = false, pending_active = false;
  };

  explicit Toplevels(std::shared_ptr<Connection> connection);
  void publish_active();

  static void on_toplevel(void* self, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle);
  static void on_manager_finished(void* self, zwlr_foreign_toplevel_manager_v1*);
  static void on_title(void* self, zwlr_foreign_toplevel_handle_v1* handle, const char* title);
  static void on_app_id(void* self, zwlr_foreign_toplevel_handle_v1* handle, const char* app_id);
  static void on_state(void* self, zwlr_foreign_toplevel_handle_v1* handle, wl_array* state);
  static void on_done(void* self, zwlr_foreign_toplevel_handle_v1* handle);
  static void on_closed(void* self, zwlr_foreign_toplevel_handle_v1* handle);

  const std::shared_ptr<Connection> connection_;
  /// These under the connection's lock.
  zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
  std::map<zwlr_foreign_toplevel_handle_v1*, Window> windows_;

  tq_base::Guarded<std::optional<Toplevel>> active_;
};

}  // namespace tq_platform::wayland
