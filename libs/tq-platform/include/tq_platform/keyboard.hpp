#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tq_base/result.hpp"
#include "tq_platform/keys.hpp"

namespace tq_platform {

struct KeyEvent {
  enum class Type {
    KeyDown,
    KeyUp,
    /// A modifier key went down or up.
    FlagsChanged,
    /// The system has switched the tap off. Not every system does that.
    TapDisabled,
  };

  Type type{};
  KeyCode key_code = key::kOther;
  /// As they are after the event.
  KeyFlags flags = 0;
};

/// Listens for as long as it lives. It may be destroyed on any thread, also by its own handler, and that never waits
/// for the main thread: an event that is just being delivered still arrives.
class KeyTap {
 public:
  virtual ~KeyTap() = default;
  /// The answer to `TapDisabled`.
  virtual void enable() {}
};

/// An ordinary key with the modifier families that must be down.
struct Chord {
  KeyCode key_code = key::kOther;
  KeyFlags modifiers = 0;
  bool operator==(const Chord&) const = default;
};

enum class ChordEdge { Pressed, Released };

/// Why a chord was not grabbed.
struct GrabFailure {
  enum class Kind {
    /// Another chord may do: another application has this one, or the keyboard lacks its key.
    Unavailable,
    /// The desktop chooses the keys and gave Quelvo none, as when the user refused: another chord would only ask
    /// the user again.
    DesktopDeclined,
  };

  /// Follows "'Ctrl+Space' is not available (…)".
  std::string reason;
  Kind kind = Kind::Unavailable;

  std::string to_string() const { return reason; }
};

/// Keeps a chord from every other application for as long as it lives. Destroyed as a `KeyTap` is.
class ChordGrab {
 public:
  virtual ~ChordGrab() = default;
  /// The keys that the desktop bound, where it chooses them itself, as the Hub writes a chord where they can be read
  /// so; else empty.
  virtual std::string assigned_trigger() const { return {}; }
};

/// Safe from any thread unless it says otherwise. Handlers run on the main thread, one event at a time.
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  /// Whether the keyboard ever reports the Fn key.
  virtual bool reports_fn_key() const = 0;
  /// Sees every key of the session and takes none away. Main thread only; null when it can't be done.
  virtual std::unique_ptr<KeyTap> listen(std::function<void(const KeyEvent&)> handler) = 0;
  /// Reports one press and one release however long the chord is held, whatever the lock keys. The error says why
  /// not, as when another application has the chord.
  virtual tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure> grab_chord(
      Chord chord, std::function<void(ChordEdge)> handler) = 0;
  /// Where the desktop lets no application bind a chord, so that its own settings must run Quelvo's dictation command.
  virtual bool needs_desktop_binding() const { return false; }
  /// `handler` runs on the main thread each time what `grab_chord` can do has changed, as when the desktop's service
  /// that binds chords has come or gone: a grab made before holds nothing then, so bind again. Replaces the last; once
  /// this returns with null, none runs. Not for the handler to call.
  virtual void on_binding_change(std::function<void()> /*handler*/) {}

  /// Keys that the user still holds would mix with ours. False when some are still down after a time limit.
  virtual bool wait_for_modifier_release() = 0;
  /// Presses the keys that paste in the focused application, and lets go after `hold`. This and the next two are
  /// false when no window can receive the keys.
  virtual bool press_paste_chord(std::chrono::milliseconds hold) = 0;
  /// Whether the focused window takes keys that paste from the clipboard, as the old terminals don't; true where that
  /// can't be told.
  virtual bool focused_window_takes_paste_keys() { return true; }
  /// Presses and releases Return or Tab.
  virtual bool press_key(KeyCode key_code) = 0;
  /// Types at most 16 characters, whatever the layout. The next call may follow at once.
  virtual bool type_text(std::string_view text) = 0;
  /// Why no keys can be sent to other applications now, as a sentence for the user, where that is the desktop's doing;
  /// else nothing.
  virtual std::optional<std::string> why_keys_cannot_be_sent() const { return std::nullopt; }
};

}  // namespace tq_platform
