#pragma once

#include <string>

#include "tq_desktop_rig/programs.hpp"

namespace tq_desktop_rig {

/// The input method of a `Compositor`'s seat, in another process, which commits text into the field that has the
/// focus. The seat has one: a second is refused.
class InputMethod {
 public:
  /// Start it before the applications whose fields it serves.
  InputMethod();

  /// False when another input method held the seat already: this one then serves no field.
  bool has_seat() const { return has_seat_; }

  /// Waits until the focused field asks for input; false when none does.
  bool await_active();
  /// One line of text, committed at once. Returns once the compositor has handled it.
  void commit(const std::string& text);

 private:
  std::string ask(const std::string& request);

  Process process_;
  bool has_seat_ = false;
};

}  // namespace tq_desktop_rig
