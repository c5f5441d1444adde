#include "tq_platform/scripted/keyboard.hpp"

#include <algorithm>

#include "tq_platform/scripted/main_loop.hpp"

namespace tq_platform {

class ScriptedKeyboard::Tap final : public KeyTap {
 public:
  Tap(ScriptedKeyboard& keyboard, std::function<void(const KeyEvent&)> handler)
      : handler(std::move(handler)), keyboard_(keyboard) {}
  ~Tap() override { std::erase(*keyboard_.taps_.lock(), this); }

  void enable() override { ++keyboard_.record.lock()->taps_enabled_again; }

  const std::function<void(const KeyEvent&)> handler;

 private:
  ScriptedKeyboard& keyboard_;
};

class ScriptedKeyboard::Grab final : public ChordGrab {
 public:
  Grab(ScriptedKeyboard& keyboard, Chord chord, std::function<void(ChordEdge)> handler)
      : chord(chord), handler(std::move(handler)), keyboard_(keyboard) {}
  ~Grab() override { std::erase(*keyboard_.grabs_.lock(), this); }

  const Chord chord;
  const std::function<void(ChordEdge)> handler;

 private:
  ScriptedKeyboard& keyboard_;
};

namespace {

// Copies, since a handler may destroy its tap or grab.
template <class Listener>
auto handlers_of(const tq_base::Guarded<std::vector<const Listener*>>& listeners, auto wanted) {
  std::vector<std::remove_const_t<decltype(Listener::handler)>> handlers;
  const auto locked = listeners.lock();
  for (const Listener* listener : *locked) {
    if (wanted(*listener)) handlers.push_back(listener->handler);
  }
  return handlers;
}

}  // namespace

void ScriptedKeyboard::send(KeyEvent event) {
  main_loop_->run([&] {
    for (const auto& handler : handlers_of(taps_, [](const Tap&) { return true; })) handler(event);
  });
}

void ScriptedKeyboard::send_chord(Chord chord, ChordEdge edge) {
  main_loop_->run([&] {
    for (const auto& handler : handlers_of(grabs_, [&](const Grab& grab) { return grab.chord == chord; })) {
      handler(edge);
    }
  });
}

void ScriptedKeyboard::change_binding() {
  main_loop_->run([&] {
    if (const auto handler = binding_changed_.lock(); *handler) (*handler)();
  });
}

std::size_t ScriptedKeyboard::tap_count() const { return taps_.lock()->size(); }

std::vector<Chord> ScriptedKeyboard::grabbed_chords() const {
  std::vector<Chord> chords;
  const auto grabs = grabs_.lock();
  for (const Grab* grab : *grabs) chords.push_back(grab->chord);
  return chords;
}

std::unique_ptr<KeyTap> ScriptedKeyboard::listen(std::function<void(const KeyEvent&)> handler) {
  if (!script.lock()->can_listen) return nullptr;
  auto tap = std::make_unique<Tap>(*this, std::move(handler));
  taps_.lock()->push_back(tap.get());
  return tap;
}

tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure> ScriptedKeyboard::grab_chord(
    Chord chord, std::function<void(ChordEdge)> handler) {
  if (std::ranges::contains(script.copy().taken_chords, chord)) {
    return std::unexpected(GrabFailure{"another application has this shortcut"});
  }
  auto grab = std::make_unique<Grab>(*this, chord, std::move(handler));
  grabs_.lock()->push_back(grab.get());
  return grab;
}

bool ScriptedKeyboard::press_paste_chord(std::chrono::milliseconds) {
  return record_stroke(&Script::can_paste, "<paste>");
}

bool ScriptedKeyboard::press_key(KeyCode key_code) {
  return record_stroke(&Script::can_type, key_code == key::kTab ? "<tab>" : "<return>");
}

bool ScriptedKeyboard::type_text(std::string_view text) { return record_stroke(&Script::can_type, text); }

bool ScriptedKeyboard::record_stroke(bool Script::* possible, std::string_view stroke) {
  if (!(script.copy().*possible)) return false;
  record.lock()->strokes.emplace_back(stroke);
  return true;
}

}  // namespace tq_platform
