#include "portal/remote_keys.hpp"

#include <xkbcommon/xkbcommon.h>

#include <vector>

#include "wayland/keyboard.hpp"

namespace tq_platform::portal {
namespace {

class RemoteKeySender final : public wayland::KeySender {
 public:
  explicit RemoteKeySender(std::shared_ptr<RemoteSession> session) : session_(std::move(session)) {}

  bool send(std::span<const wayland::KeyMove> moves) override {
    const auto keyboard = session_->get();
    if (!keyboard) return false;
    for (const auto& move : moves)
      if (!keyboard->press_key(move.code, move.down)) return false;
    return true;
  }

  bool type(std::u32string_view text) override {
    // By symbol, so the desktop finds the key in the user's layout. A symbol that the layout lacks is dropped without
    // a word, so only plain ASCII is typed, and nothing at all of a text with more.
    std::vector<xkb_keysym_t> symbols;
    for (const char32_t character : text) {
      if (character == U'\n')
        symbols.push_back(XKB_KEY_Return);
      else if (character == U'\t')
        symbols.push_back(XKB_KEY_Tab);
      else if (character >= U' ' && character <= U'~')
        symbols.push_back(xkb_utf32_to_keysym(character));
      else
        return false;
    }
    const auto keyboard = session_->get();
    if (!keyboard) return false;
    for (const xkb_keysym_t symbol : symbols)
      if (!keyboard->tap_symbol(symbol)) return false;
    return true;
  }

  std::optional<std::string> why_unavailable() const override {
    if (session_->refused()) return std::string(kRefusedKeysCaveat);
    if (!session_->has_portals()) return std::string(wayland::kNoKeySenderCaveat);
    return std::nullopt;
  }

 private:
  const std::shared_ptr<RemoteSession> session_;
};

}  // namespace

std::shared_ptr<wayland::KeySender> make_remote_key_sender(std::shared_ptr<RemoteSession> session) {
  return std::make_shared<RemoteKeySender>(std::move(session));
}

}  // namespace tq_platform::portal
