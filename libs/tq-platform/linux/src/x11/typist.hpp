#pragma once

#include <chrono>

#include "x11/key_hub.hpp"

namespace tq_platform::x11 {

/// Presses keys in the active window. Each call is false when there is no such window.
class Typist {
 public:
  Typist(KeyHub& hub, Connection& x) : hub_(hub), x_(x) {}

  /// Calls `announce` just before the keys go down, and presses none unless the window would read the chord as v or,
  /// with Shift, V. Where the layout gives no Latin v, a spare key means v and V for the chord, until the window has
  /// read it or `time_limit` is over.
  bool paste(std::chrono::milliseconds hold, std::chrono::milliseconds time_limit,
             const std::function<void()>& announce);
  bool press(KeyCode code);
  /// `time_limit` is how long a busy application is waited for.
  bool type(std::u32string_view text, std::chrono::milliseconds time_limit);

 private:
  Key key_for(KeySym symbol) const;
  struct Lent {
    Key key = 0;
    /// A spare key, which has to be given back.
    bool borrowed = false;
  };
  /// The layout's own key for v and V, else a spare one given that meaning; key 0 when there is neither.
  Lent v_key();
  /// Types as much of the text's start as the spare keys allow, and drops that from it.
  bool type_some(std::u32string_view& text, Window window, std::chrono::milliseconds time_limit);
  /// Without and with Shift.
  void give_meaning(Key key, KeySym unshifted, KeySym shifted);

  KeyHub& hub_;
  Connection& x_;
};

}  // namespace tq_platform::x11
