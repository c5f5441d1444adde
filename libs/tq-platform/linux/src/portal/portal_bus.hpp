#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "glib_handles.hpp"
#include "tq_base/result.hpp"

namespace tq_platform::portal {

using Reply = tq_base::Result<Variant, std::string>;

/// Unsubscribes when destroyed, from any thread. A signal that is being delivered still arrives.
class Subscription {
 public:
  Subscription(Ref<GDBusConnection> connection, unsigned id) : connection_(std::move(connection)), id_(id) {}
  Subscription(Subscription&&) = default;
  ~Subscription();

 private:
  Ref<GDBusConnection> connection_;
  unsigned id_;
};

/// The desktop's portals, over a session bus connection of our own with our application id registered on it, as a
/// program outside a sandbox must before its first portal call. Private, since a call that anything else in the process
/// made first would fix the connection's id as none. Safe from any thread.
class PortalBus {
 public:
  /// Fails when there is no session bus or no portal, or the desktop does not know `app_id`, which needs a desktop
  /// file of that name.
  static tq_base::Result<std::shared_ptr<PortalBus>, std::string> open(std::string_view app_id);

  PortalBus(Ref<GDBusConnection> connection, std::string owner)
      : connection_(std::move(connection)), owner_(std::move(owner)) {}

  GDBusConnection* connection() const { return connection_.get(); }
  /// The unique name of the portals' process, which alone may send their signals. Portals that start again are new
  /// ones, with a bus of their own.
  const std::string& owner() const { return owner_; }
  /// 0 where the desktop has no such portal.
  std::uint32_t version(const char* interface) const;

  /// A method that answers at once. `parameters` may be floating.
  Reply call(const char* interface, const char* method, GVariant* parameters, GUnixFDList* fds = nullptr,
             Ref<GUnixFDList>* fds_out = nullptr) const;

  /// A method that answers later through a request object: gives the `a{sv}` results of its response, or why there
  /// are none. `parameters` gets the handle token to put in its options. Waits at most `time_limit`, on any thread.
  Reply request(const char* interface, const char* method,
                const std::function<GVariant*(const char* handle_token)>& parameters,
                std::chrono::milliseconds time_limit) const;

  /// `handler` gets each of the portal's `signal`s on `interface`, on the main thread, for as long as the result lives:
  /// only those that the portals sent, and whose parameters are of `type`, since any program on the bus may send one.
  /// From a thread that has no main context of its own pushed, as the core's workers and the main thread.
  Subscription subscribe(const char* interface, const char* signal, const char* type,
                         std::function<void(GVariant* parameters)> handler) const;

  /// A token for an object path element, unique in this process.
  static std::string new_token();

 private:
  Ref<GDBusConnection> connection_;
  std::string owner_;
};

/// The window of ours that a question to the user stands above, as a portal's `parent_window` names one; empty for
/// none. It may wait a little to be known.
using ParentWindow = std::function<std::string()>;

/// Held while a request that may put a question to the user waits for the answer: a second dialog would open behind
/// the first, and the desktop would not give it the keyboard.
std::unique_lock<std::mutex> turn_to_ask_the_user();

/// Whether a `request` failed because the answer was no, rather than for want of one.
bool was_refused(std::string_view reason);

/// Why a call failed, for a message. Frees `error`.
std::string take_message(GError* error);

}  // namespace tq_platform::portal
