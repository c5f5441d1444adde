#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace tq_platform {

/// The window of ours that the desktop's questions to the user stand above, as the portals name a parent window:
/// "wayland:" and the handle that the compositor exported it under, or "x11:" and its number in hexadecimal. The host,
/// which owns the windows, says which; a question waits a little to be told, since a window that came after it would
/// cover it. Safe from any thread.
class DialogParent {
 public:
  /// The window that is shown now, or empty once none is.
  void set(std::string parent);
  /// What was last set. Until something is, it waits at most `wait`, and then gives empty.
  std::string await(std::chrono::milliseconds wait) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable told_;
  std::optional<std::string> parent_;
};

}  // namespace tq_platform
