#include "wayland/keyboard.hpp"

#include <algorithm>
#include <thread>

#include "identity/application_identity.hpp"
#include "tq_base/unicode.hpp"

namespace tq_platform::wayland {
namespace {

std::vector<KeyMove> tapping(std::initializer_list<std::uint32_t> codes, bool down) {
  std::vector<KeyMove> moves;
  for (const std::uint32_t code : codes) moves.push_back({code, down});
  if (!down) std::ranges::reverse(moves);
  return moves;
}

class CompositorBinding final : public ChordGrab {};

class WaylandKeyboard final : public Keyboard {
 public:
  WaylandKeyboard(KeyboardPieces pieces, std::shared_ptr<Focus> focus, std::function<void()> before_paste)
      : pieces_(std::move(pieces)), focus_(std::move(focus)), before_paste_(std::move(before_paste)) {}

  bool reports_fn_key() const override { return false; }

  std::unique_ptr<KeyTap> listen(std::function<void(const KeyEvent&)>) override { return nullptr; }

  tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure> grab_chord(Chord chord,
                                                                      std::function<void(ChordEdge)> handler) override {
    const auto bind = pieces_.chords ? pieces_.chords->current() : nullptr;
    if (!bind) return std::make_unique<CompositorBinding>();
    return bind(chord, std::move(handler));
  }

  bool needs_desktop_binding() const override { return !(pieces_.chords && pieces_.chords->current()); }

  void on_binding_change(std::function<void()> handler) override {
    if (pieces_.chords) pieces_.chords->on_change(std::move(handler));
  }

  // The compositor hands an application the modifiers of the keyboard that typed last, so held keys do not mix.
  bool wait_for_modifier_release() override { return true; }

  bool press_paste_chord(std::chrono::milliseconds hold) override {
    if (!pieces_.keys) return false;
    const auto application = focus_->frontmost_application();
    const auto wanted = identity::paste_keys_of(application ? application->name.value_or("") : "");
    // Keys that give another letter would type it in a terminal.
    if (wanted == identity::PasteKeys::Missing || !pieces_.keys->gives_paste_keys()) return false;
    const auto chord = wanted == identity::PasteKeys::ControlShiftV
                           ? std::initializer_list<std::uint32_t>{evdev::kLeftControl, evdev::kLeftShift, evdev::kV}
                           : std::initializer_list<std::uint32_t>{evdev::kLeftControl, evdev::kV};
    before_paste_();
    const bool pressed = pieces_.keys->send(tapping(chord, true));
    std::this_thread::sleep_for(hold);
    return pieces_.keys->send(tapping(chord, false)) && pressed;
  }

  bool focused_window_takes_paste_keys() override {
    const auto application = focus_->frontmost_application();
    return !application || identity::paste_keys_of(application->name.value_or("")) != identity::PasteKeys::Missing;
  }

  bool press_key(KeyCode key_code) override {
    const std::uint32_t code = key_code == key::kReturn ? evdev::kEnter : key_code == key::kTab ? evdev::kTab : 0;
    if (!pieces_.keys || code == 0) return false;
    const KeyMove moves[] = {{code, true}, {code, false}};
    return pieces_.keys->send(moves);
  }

  bool type_text(std::string_view text) override {
    return pieces_.keys && pieces_.keys->type(tq_base::decode_utf8(text));
  }

  std::optional<std::string> why_keys_cannot_be_sent() const override {
    if (!pieces_.keys) return std::string(kNoKeySenderCaveat);
    return pieces_.keys->why_unavailable();
  }

 private:
  const KeyboardPieces pieces_;
  const std::shared_ptr<Focus> focus_;
  const std::function<void()> before_paste_;
};

}  // namespace

std::shared_ptr<Keyboard> make_keyboard(KeyboardPieces pieces, std::shared_ptr<Focus> focus,
                                        std::function<void()> before_paste) {
  return std::make_shared<WaylandKeyboard>(std::move(pieces), std::move(focus), std::move(before_paste));
}

}  // namespace tq_platform::wayland
