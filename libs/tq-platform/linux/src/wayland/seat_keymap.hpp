#pragma once

#include <xkbcommon/xkbcommon.h>

#include <chrono>

#include "tq_base/guarded.hpp"
#include "wayland/connection.hpp"
#include "wayland/keymap.hpp"

namespace tq_platform::wayland {

/// The keymap that the compositor gives the keyboards of its seat, which the user's layouts make, followed as they
/// change. Safe from any thread.
class SeatKeymap {
 public:
  /// Null where the compositor offers no seat. Waits up to `time_limit` for the compositor to tell the keymap.
  static std::shared_ptr<SeatKeymap> open(std::shared_ptr<Connection> connection, std::chrono::milliseconds time_limit);
  ~SeatKeymap();

  /// Whether a key of one of the layouts gives `symbol`. True while the compositor has not told, as where its seat has
  /// no keyboard yet: what can't be known is not taken for missing.
  bool has_key_for(xkb_keysym_t symbol) const;

 private:
  explicit SeatKeymap(std::shared_ptr<Connection> connection);
  static void on_keymap(void* self, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size);

  const std::shared_ptr<Connection> connection_;
  /// Set once, in `open`.
  wl_keyboard* keyboard_ = nullptr;
  XkbContext context_{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
  /// Null until the compositor has told.
  tq_base::Guarded<XkbKeymap> keymap_;
};

}  // namespace tq_platform::wayland
