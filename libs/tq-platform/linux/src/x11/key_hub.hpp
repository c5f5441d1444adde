#pragma once

#include <map>
#include <set>

#include "tq_base/guarded.hpp"
#include "tq_platform/keyboard.hpp"
#include "tq_platform/main_loop.hpp"
#include "x11/key_map.hpp"

namespace tq_platform::x11 {

struct KeyMove {
  Key key;
  bool down;
};

/// The connection on which keys are heard, grabbed and pressed. It is one for all three because a request's number is
/// the only way to tell our own key presses from the user's, and a paste must not set off the hotkey.
/// Safe from any thread; made and destroyed on the main thread, where the handlers run.
class KeyHub : public std::enable_shared_from_this<KeyHub> {
 public:
  using Id = std::uint64_t;

  /// Null without an X server that has XInput 2.2 and XTest.
  static std::shared_ptr<KeyHub> open(std::shared_ptr<MainLoop> main_loop);
  static bool is_supported(const Connection& x);

  KeyHub(std::shared_ptr<MainLoop> main_loop, std::unique_ptr<Connection> x);
  ~KeyHub();

  Id add_tap(std::function<void(const KeyEvent&)> handler);
  tq_base::Result<Id, std::string> add_grab(Key key, unsigned mask, std::function<void(ChordEdge)> handler);
  void remove(Id id);

  bool send(const std::vector<KeyMove>& moves);
  /// Whether a modifier is down, or the key of a grabbed chord: for as long as that is, all keys come to us.
  bool is_keyboard_busy();

 private:
  struct Grab {
    Key key;
    unsigned mask;
    std::function<void(ChordEdge)> handler;
    bool held = false;
  };

  struct State {
    std::unique_ptr<Connection> x;
    Id next_id = 1;
    std::map<Id, std::function<void(const KeyEvent&)>> taps;
    std::map<Id, Grab> grabs;
    /// Raw events carry no modifier state.
    std::set<Key> modifiers_down;
    /// The requests that last pressed keys for us, from the first to one past the last.
    std::pair<unsigned long, unsigned long> own_requests;
  };

  void read_events(State& state);
  void on_raw_key(State& state, KeyMove move);
  void on_grabbed_key(State& state, const XKeyEvent& event);
  void deliver(Id id, const KeyEvent& event);
  void deliver(Id id, ChordEdge edge);

  const std::shared_ptr<MainLoop> main_loop_;
  tq_base::Guarded<State> state_;
  unsigned watch_ = 0;
};

}  // namespace tq_platform::x11
