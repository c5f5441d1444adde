#pragma once

#include <vector>

#include "tq_base/guarded.hpp"
#include "tq_platform/keyboard.hpp"

namespace tq_platform {

class ScriptedMainLoop;

class ScriptedKeyboard final : public Keyboard {
 public:
  struct Script {
    bool reports_fn_key = true;
    bool can_listen = true;
    bool can_paste = true;
    bool can_type = true;
    bool modifiers_stay_down = false;
    /// Those that another application has.
    std::vector<Chord> taken_chords;
  };

  struct Record {
    /// Typed texts, and "<paste>", "<return>" and "<tab>".
    std::vector<std::string> strokes;
    int taps_enabled_again = 0;
  };

  tq_base::Guarded<Script> script;
  tq_base::Guarded<Record> record;

  explicit ScriptedKeyboard(std::shared_ptr<ScriptedMainLoop> main_loop) : main_loop_(std::move(main_loop)) {}

  /// These return when the handlers have run on the main thread.
  void send(KeyEvent event);
  void send_chord(Chord chord, ChordEdge edge);

  /// Runs the `on_binding_change` handler, as a desktop whose service that binds chords came or went, and returns when
  /// it has run on the main thread.
  void change_binding();

  std::size_t tap_count() const;
  std::vector<Chord> grabbed_chords() const;

  bool reports_fn_key() const override { return script.lock()->reports_fn_key; }
  std::unique_ptr<KeyTap> listen(std::function<void(const KeyEvent&)> handler) override;
  tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure> grab_chord(Chord chord,
                                                                      std::function<void(ChordEdge)> handler) override;
  void on_binding_change(std::function<void()> handler) override { binding_changed_.replace(std::move(handler)); }
  bool wait_for_modifier_release() override { return !script.lock()->modifiers_stay_down; }
  bool press_paste_chord(std::chrono::milliseconds hold) override;
  bool press_key(KeyCode key_code) override;
  bool type_text(std::string_view text) override;

 private:
  class Tap;
  class Grab;

  bool record_stroke(bool Script::* possible, std::string_view stroke);

  std::shared_ptr<ScriptedMainLoop> main_loop_;
  tq_base::Guarded<std::vector<const Tap*>> taps_;
  tq_base::Guarded<std::vector<const Grab*>> grabs_;
  tq_base::Guarded<std::function<void()>> binding_changed_;
};

}  // namespace tq_platform
