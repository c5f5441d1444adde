#include "shell/hotkey_binder.hpp"

#include "shell/shortcuts.hpp"
#include "tq_native/tq_mac.h"
#include "tq_platform/backend.hpp"

namespace tq_desktop {
namespace {

/// The native callback carries no context of its own.
tq_base::Guarded<HotkeyBinder::EdgeHandler>& native_handler() {
  static tq_base::Guarded<HotkeyBinder::EdgeHandler> handler;
  return handler;
}

void on_native_edge(const char* event, const char* /*mode*/, const char* /*trigger*/) {
  const auto edge = tq_base::enum_from_name<HotkeyEdge>(event);
  if (const auto handler = native_handler().lock(); edge && *handler) (*handler)(*edge);
}

class SystemBinder final : public HotkeyBinder {
 public:
  explicit SystemBinder(const tq_platform::Backend& platform) : platform_(platform) {}
  ~SystemBinder() override {
    platform_.keyboard->on_binding_change(nullptr);
    unbind();
  }

  Result<void, tq_platform::GrabFailure> bind(const std::string& shortcut, bool prompt, EdgeHandler on_edge) override {
    unbind();
    return is_modifier_only_shortcut(shortcut) ? listen(shortcut, prompt, std::move(on_edge))
                                               : grab(shortcut, std::move(on_edge));
  }

  void unbind() override {
    grab_.reset();
    tq_mac_hotkey_unregister();
    native_handler().replace({});
  }

  std::optional<std::string> caveat() const override {
    if (needs_desktop_binding() && platform_.phrases.desktop_binding_caveat)
      return platform_.phrases.desktop_binding_caveat;
    return platform_.phrases.hotkey_caveat;
  }
  std::string assigned_trigger() const override { return grab_ ? grab_->assigned_trigger() : std::string(); }
  bool needs_desktop_binding() const override { return platform_.keyboard->needs_desktop_binding(); }
  void on_binding_change(std::function<void()> handler) override {
    platform_.keyboard->on_binding_change(std::move(handler));
  }

 private:
  static Result<void, tq_platform::GrabFailure> listen(const std::string& shortcut, bool prompt, EdgeHandler on_edge) {
    using tq_platform::GrabFailure;
    native_handler().replace(std::move(on_edge));
    // As a hold, the tap reports the bare edges; what they mean is the handler's business for both kinds of shortcut.
    switch (tq_mac_hotkey_register(shortcut.c_str(), "hold_to_talk", "dictate", prompt, on_native_edge)) {
      case 0: return {};
      case -2: return std::unexpected(GrabFailure{"Quelvo may not watch the keyboard"});
      default: return std::unexpected(GrabFailure{"the keyboard does not report that key"});
    }
  }

  Result<void, tq_platform::GrabFailure> grab(const std::string& shortcut, EdgeHandler on_edge) {
    auto chord = parse_global_shortcut(shortcut);
    if (!chord) return std::unexpected(tq_platform::GrabFailure{std::move(chord).error()});
    TQ_TRY(grab_, platform_.keyboard->grab_chord(*chord, [on_edge = std::move(on_edge)](tq_platform::ChordEdge edge) {
      on_edge(edge == tq_platform::ChordEdge::Pressed ? HotkeyEdge::Pressed : HotkeyEdge::Released);
    }));
    return {};
  }

  const tq_platform::Backend& platform_;
  std::unique_ptr<tq_platform::ChordGrab> grab_;
};

class KeyboardlessBinder final : public HotkeyBinder {
 public:
  Result<void, tq_platform::GrabFailure> bind(const std::string&, bool, EdgeHandler) override { return {}; }
  void unbind() override {}
};

}  // namespace

std::unique_ptr<HotkeyBinder> make_hotkey_binder() {
  if (const auto* platform = tq_platform::installed_backend()) return std::make_unique<SystemBinder>(*platform);
  return std::make_unique<KeyboardlessBinder>();
}

}  // namespace tq_desktop
