#pragma once

#include <string>

#include "tq_desktop_rig/programs.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop_rig {

/// An xterm, whose toolkit matches a chord by the symbol that the key gives with the chord's modifiers held, so it
/// finds Shift+Ctrl+V only where the key gives V. That chord pastes the clipboard there, bound as a user would bind
/// it. Its program keeps every byte that it reads: a chord that the terminal took for typing shows as a control
/// character.
class Terminal {
 public:
  /// Returns once it has the focus and its program reads.
  explicit Terminal(const std::string& window_class);

  /// Waits for the bytes read to become `expected`, and gives what they are then.
  std::string await_input(std::string_view expected) const;

 private:
  tq_test::TempDir folder_;
  Process process_;
};

}  // namespace tq_desktop_rig
