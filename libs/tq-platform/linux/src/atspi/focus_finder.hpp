#pragma once

#include <deque>
#include <map>
#include <set>
#include <thread>

#include "atspi/accessible.hpp"
#include "tq_base/guarded.hpp"
#include "tq_platform/focus.hpp"
#include "tq_platform/linux/backend.hpp"

namespace tq_platform::atspi {

/// Knows which element of an application has the keyboard's focus. It listens for changes, as not every toolkit can be
/// searched, and searches when it has heard of none. Safe from any thread.
class FocusFinder {
 public:
  explicit FocusFinder(const LinuxTimeLimits& limits);

  /// Null without an accessibility bus, or when the process shows no tree or does not answer.
  std::unique_ptr<Element> focused_element(std::int32_t process);
  /// The process of whatever said last that it has the focus, unless that has gone or its window has since been left.
  /// Our own windows, and the pages that our web view shows in processes of its own, are ours: they are never taken
  /// for another application's. Asks the bus, never an application.
  std::optional<std::int32_t> focused_process();
  /// Drops each claim that no longer holds: its object must still have the focus, in a window that is still its
  /// application's, showing and active. Some windows never say that they were left or closed, and some never say
  /// that they got the focus, so where no claim holds it takes those of the applications with such a window. Asks the
  /// applications, never our own windows, which say when they are left.
  void recheck();
  /// The name of the process's active window, for a display server that tells no titles.
  std::optional<std::string> active_window_title(std::int32_t process);

  /// What the bus has told of the focus.
  struct Heard {
    /// What has said that it has the focus and not yet that it lost it, the latest first.
    std::deque<Address> claims;
    /// By peer, the windows that were made active and not yet left, since the peer first told of one or one was read
    /// to be active.
    std::map<std::string, std::set<std::string>, std::less<>> active_windows;

    /// A peer whose windows have all been left: its claims are stale.
    bool has_left(std::string_view peer) const {
      const auto windows = active_windows.find(peer);
      return windows != active_windows.end() && windows->second.empty();
    }
  };
  using Claims = tq_base::Guarded<Heard>;

 private:
  /// Connects, also when the bus has gone and come back.
  Ref<GDBusConnection> bus();
  std::optional<Accessible> find(GDBusConnection* bus, std::int32_t process);
  /// The claims that still stand, the latest first, each with its process. Ours are named by this process.
  std::vector<std::pair<Address, std::int32_t>> standing_claims(GDBusConnection* bus);
  std::optional<std::int32_t> process_of(GDBusConnection* bus, const std::string& peer);
  bool still_holds(GDBusConnection* bus, const Address& claim);
  /// The window that holds the object, and its application.
  std::optional<std::pair<Address, Address>> window_of(const Accessible& object);
  /// What has the focus in the applications with a window that shows and is active, whether or not they told: also
  /// what had it before we listened, so that a display server that names no process still finds it. Such a window
  /// counts as made active, though its application told only of leaving it. Never ours.
  void claim_active_focus(GDBusConnection* bus);

  const LinuxTimeLimits limits_;
  const std::shared_ptr<Claims> claims_ = std::make_shared<Claims>();
  /// By the bus's names, which it never gives twice. Asking each time would slow every insertion, since the
  /// application's events crowd the bus just then.
  tq_base::Guarded<std::map<std::string, std::int32_t>> processes_;
  /// By claim, its window and the window's application, which don't change: the walk up to them costs a request for
  /// each level of the application's tree.
  tq_base::Guarded<std::map<Address, std::pair<Address, Address>>> windows_;
  tq_base::Guarded<Ref<GDBusConnection>> bus_;
  std::jthread first_connection_{[this] {
    if (const auto connection = bus()) claim_active_focus(connection.get());
  }};
};

}  // namespace tq_platform::atspi
