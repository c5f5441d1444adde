#include "portal/remote_keys.hpp"

#include <xkbcommon/xkbcommon.h>

#include <vector>

#include "wayland/keyboard.hpp"

namespace tq_platform::portal {
namespace {

class RemoteKeySender final : public wayland::KeySender {
 public:
  RemoteKeySender(std::shared_ptr<RemoteSession> session, std::shared_ptr<const wayland::SeatKeymap> layout)
      : session_(std::move(session)), layout_(std::move(layout)) {}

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

  bool gives_paste_keys() const override { return !layout_ || layout_->has_key_for(XKB_KEY_v); }

  std::optional<std::string> why_unavailable() const override {
    if (session_->refused()) return std::string(kRefusedKeysCaveat);
    if (!session_->has_portals()) return std::string(wayland::kNoKeySenderCaveat);
    if (!gives_paste_keys()) return std::string(kLayoutWithoutPasteKeysCaveat);
    return std::nullopt;
  }

 private:
  const std::shared_ptr<RemoteSession> session_;
  const std::shared_ptr<const wayland::SeatKeymap> layout_;
};

}  // namespace

std::shared_ptr<wayland::KeySender> make_remote_key_sender(std::shared_ptr<RemoteSession> session,
                                                           std::shared_ptr<const wayland::SeatKeymap> layout) {
  return std::make_shared<RemoteKeySender>(std::move(session), std::move(layout));
}

}  // namespace tq_platform::portal
