#pragma once

#include <set>

#include "virtual-keyboard-unstable-v1.h"
#include "wayland/connection.hpp"
#include "wayland/key_sender.hpp"
#include "wayland/keymap.hpp"

namespace tq_platform::wayland {

using XkbState = tq_base::Owned<xkb_state, xkb_state_unref>;

/// A keyboard of our own in the compositor's seat. The compositor hands an application the modifiers of the keyboard
/// that typed last, so keys that the user still holds on another do not mix with ours. Our keymap is given again
/// before each run of keys, since a compositor may put the user's layout in its place.
class VirtualKeyboard final : public KeySender {
 public:
  /// Null when the compositor offers no virtual keyboards.
  static std::unique_ptr<VirtualKeyboard> open(std::shared_ptr<Connection> connection,
                                               std::chrono::milliseconds time_limit);
  ~VirtualKeyboard() override;

  bool send(std::span<const KeyMove> moves) override;
  bool type(std::u32string_view text) override;

 private:
  VirtualKeyboard(std::shared_ptr<Connection> connection, std::chrono::milliseconds time_limit, Keymap keymap,
                  zwp_virtual_keyboard_v1* keyboard);
  /// With the connection's lock held.
  bool upload(const std::string& keymap_text);
  void move(KeyMove key);
  /// Types as much of the text's start as the spare keys allow, and drops that from it.
  bool type_some(std::u32string_view& text);

  const std::shared_ptr<Connection> connection_;
  const std::chrono::milliseconds time_limit_;
  const Keymap keymap_;
  zwp_virtual_keyboard_v1* const keyboard_;
  /// Our own idea of the modifiers, which the protocol wants told. Under the connection's lock.
  XkbState state_;
  /// Our keys that are down. Under the connection's lock.
  std::set<std::uint32_t> held_;
};

}  // namespace tq_platform::wayland
