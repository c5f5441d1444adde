#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "tq_platform/backend.hpp"
#include "tq_platform/clipboard.hpp"

namespace tq_native {

/// Borrows the clipboard for a paste and gives it back. It must outlive the main loop's tasks.
class ClipboardPaster {
 public:
  explicit ClipboardPaster(const tq_platform::Backend& backend) : backend_(backend) {}

  /// True when the paste keys were pressed. The user's contents return after the delay, unless somebody has copied
  /// something by then. `may_press_keys` is asked on the calling thread just before the keys: when it refuses, the
  /// user's contents return at once. Safe from any thread: it waits for the main thread.
  bool paste(std::string_view text, std::chrono::milliseconds restore_delay,
             const std::function<bool()>& may_press_keys);

 private:
  struct PendingRestore {
    tq_platform::ClipboardContents contents;
    /// As it was after our write.
    std::uint64_t change_count = 0;
  };

  // Main thread only: these three.
  std::optional<tq_platform::ClipboardContents> take_pending_contents();
  /// The change count after our write, which keeps `contents` to give back. Nothing when the write failed.
  std::optional<std::uint64_t> write_text(std::string_view text, tq_platform::ClipboardContents contents);
  bool press_keys(std::uint64_t change_count, std::chrono::milliseconds restore_delay);

  tq_platform::ClipboardContents saved_users_contents();
  void restore_if_untouched(std::uint64_t change_count);

  const tq_platform::Backend& backend_;
  /// Main thread only.
  std::optional<PendingRestore> pending_;
};

}  // namespace tq_native
