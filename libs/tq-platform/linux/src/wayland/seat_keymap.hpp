#pragma once

#include <xkbcommon/xkbcommon.h>

#include "tq_base/guarded.hpp"
#include "wayland/connection.hpp"
#include "wayland/keymap.hpp"

namespace tq_platform::wayland {

/// The keymap that the compositor gives the keyboards of its seat, which the user's layouts make, followed as they
/// change. Safe from any thread.
class SeatKeymap {
 public:
  /// Null where the compositor offers no seat.
  static std::shared_ptr<SeatKeymap> open(std::shared_ptr<Connection> connection);
  ~SeatKeymap();

  /// Whether a key of one of the layouts gives `symbol`. True while the compositor has not told, as where its seat has
  /// no keyboard yet: what can't be known is not taken for missing.
  bool has_key_for(xkb_keysym_t symbol) const;

 private:
  SeatKeymap(std::shared_ptr<Connection> connection, wl_keyboard* keyboard);
  static void on_keymap(void* self, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size);

  const std::shared_ptr<Connection> connection_;
  wl_keyboard* const keyboard_;
  XkbContext context_{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
  /// Null until the compositor has told.
  tq_base::Guarded<XkbKeymap> keymap_;
};

}  // namespace tq_platform::wayland
