#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tq_platform::wayland {

/// A key by its evdev code, which is its position whatever the layout.
struct KeyMove {
  std::uint32_t code = 0;
  bool down = false;
};

namespace evdev {
inline constexpr std::uint32_t kTab = 15, kEnter = 28, kLeftControl = 29, kLeftShift = 42, kV = 47;
}

/// Presses keys in whichever window has the focus: the compositor's virtual keyboard, or a desktop portal's. Safe from
/// any thread.
class KeySender {
 public:
  virtual ~KeySender() = default;

  /// False when the keys could not be sent.
  virtual bool send(std::span<const KeyMove> moves) = 0;
  /// Types each character whatever the user's layout.
  virtual bool type(std::u32string_view text) = 0;
  /// Whether a key gives the Latin v, by which applications know the paste keys. Where the desktop finds the keys in
  /// the user's layout, one without Latin letters has none.
  virtual bool gives_paste_keys() const { return true; }
  /// As `Keyboard::why_keys_cannot_be_sent`.
  virtual std::optional<std::string> why_unavailable() const { return std::nullopt; }
};

}  // namespace tq_platform::wayland
