#include "x11/keyboard.hpp"

#include <thread>

#include "identity/application_identity.hpp"
#include "tq_base/unicode.hpp"
#include "x11/typist.hpp"
#include "x11/windows.hpp"

namespace tq_platform::x11 {
namespace {

constexpr std::chrono::milliseconds release_check_interval{5};

template <class Interface>
class Registration final : public Interface {
 public:
  Registration(std::weak_ptr<KeyHub> hub, KeyHub::Id id) : hub_(std::move(hub)), id_(id) {}
  ~Registration() override {
    if (const auto hub = hub_.lock()) hub->remove(id_);
  }

 private:
  const std::weak_ptr<KeyHub> hub_;
  const KeyHub::Id id_;
};

class XKeyboard final : public Keyboard {
 public:
  XKeyboard(std::shared_ptr<MainLoop> main_loop, const LinuxTimeLimits& limits, std::function<void()> before_paste)
      : limits_(limits), before_paste_(std::move(before_paste)), hub_(KeyHub::open(std::move(main_loop))) {}

  bool reports_fn_key() const override { return false; }

  std::unique_ptr<KeyTap> listen(std::function<void(const KeyEvent&)> handler) override {
    if (!hub_) return nullptr;
    return std::make_unique<Registration<KeyTap>>(hub_, hub_->add_tap(std::move(handler)));
  }

  tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure> grab_chord(Chord chord,
                                                                      std::function<void(ChordEdge)> handler) override {
    if (!hub_) return std::unexpected(GrabFailure{"global shortcuts need an X11 display"});
    const auto key = key_at(chord.key_code);
    if (!key || (chord.modifiers & flag::kFn))
      return std::unexpected(GrabFailure{"the keyboard does not report that key"});
    auto id = hub_->add_grab(*key, mask_of(chord.modifiers), std::move(handler));
    if (!id) return std::unexpected(GrabFailure{std::move(id).error()});
    return std::make_unique<Registration<ChordGrab>>(hub_, *id);
  }

  bool wait_for_modifier_release() override {
    const auto deadline = std::chrono::steady_clock::now() + limits_.modifier_release;
    while (hub_ && hub_->is_keyboard_busy()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(release_check_interval);
    }
    return true;
  }

  bool press_paste_chord(std::chrono::milliseconds hold) override {
    return with_typist([&](Typist typist) { return typist.paste(hold, limits_.text_delivery, before_paste_); });
  }

  bool focused_window_takes_paste_keys() override {
    const auto x = typing_connection_.lock();
    const auto window = *x ? active_window(**x) : std::nullopt;
    return !window || identity::paste_keys_of(class_of(**x, *window)) != identity::PasteKeys::Missing;
  }

  bool press_key(KeyCode key_code) override {
    return with_typist([&](Typist typist) { return typist.press(key_code); });
  }

  bool type_text(std::string_view text) override {
    return with_typist([&](Typist typist) { return typist.type(tq_base::decode_utf8(text), limits_.text_delivery); });
  }

 private:
  bool with_typist(const std::function<bool(Typist)>& action) {
    const auto x = typing_connection_.lock();
    return hub_ && *x && action(Typist(*hub_, **x));
  }

  const LinuxTimeLimits limits_;
  const std::function<void()> before_paste_;
  const std::shared_ptr<KeyHub> hub_;
  /// Apart from the hub's, so that waiting for a slow application does not hold up the hotkey.
  tq_base::Guarded<std::unique_ptr<Connection>> typing_connection_{Connection::open()};
};

}  // namespace

bool can_reach_keyboard() {
  const auto x = Connection::open();
  return x && KeyHub::is_supported(*x);
}

std::shared_ptr<Keyboard> make_keyboard(std::shared_ptr<MainLoop> main_loop, const LinuxTimeLimits& limits,
                                        std::function<void()> before_paste) {
  return std::make_shared<XKeyboard>(std::move(main_loop), limits, std::move(before_paste));
}

}  // namespace tq_platform::x11
