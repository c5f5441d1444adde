#pragma once

#include <chrono>

#include "x11/key_hub.hpp"

namespace tq_platform::x11 {

/// Presses keys in the active window. Each call is false when there is no such window.
class Typist {
 public:
  Typist(KeyHub& hub, Connection& x) : hub_(hub), x_(x) {}

  /// Calls `announce` just before the keys go down.
  bool paste(std::chrono::milliseconds hold, const std::function<void()>& announce);
  bool press(KeyCode code);
  /// `time_limit` is how long a busy application is waited for.
  bool type(std::u32string_view text, std::chrono::milliseconds time_limit);

 private:
  Key key_for(KeySym symbol) const;
  /// Types as much of the text's start as the spare keys allow, and drops that from it.
  bool type_some(std::u32string_view& text, Window window, std::chrono::milliseconds time_limit);
  void give_meaning(Key key, KeySym symbol);

  KeyHub& hub_;
  Connection& x_;
};

}  // namespace tq_platform::x11
