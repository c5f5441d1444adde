#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "tq_dictation_key/dictation_key.hpp"

namespace tq_dictation_key {

/// The key of a compositor binding's command that runs us with `--dictation`, such as
/// "exec '/home/me/.local/bin/Quelvo' --dictation press", or as the Personalization page writes it,
/// exec "'/home/me/My apps/Quelvo' --dictation press".
std::optional<DictationKey> key_of_binding_command(std::string_view command);

/// Where the compositor tells of each binding as it runs it, the key comes twice: told by the compositor, in the order
/// of the keys, and brought by the process that the binding started, whose copies may overtake each other. The told
/// copy is sent first, but on a busy machine the brought one sometimes reaches us first: it then waits for the told
/// one, which counts in its place, and counts itself only if none comes within `kToldWait`, as for a command that no
/// binding ran. Each key counts once; the other copy is its echo, forgotten if it never comes within `kEchoWait`.
class BindingEchoes {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kEchoWait{5};
  static constexpr std::chrono::milliseconds kToldWait{1000};
  enum class Way { Told, Brought };
  enum class Verdict { Counts, Echo, Waits };

  /// Until then, a key that a process brings is the only copy, as where the compositor tells nothing.
  void hear_compositor_tell() { compositor_tells_ = true; }
  /// What to do with a key that came `way`. Take the `overdue` ones first.
  Verdict arrive(Way way, DictationRequest request, Clock::time_point now);
  /// The brought keys whose told copy did not come in time, in order: they count now.
  std::vector<DictationRequest> overdue(Clock::time_point now);

 private:
  struct Copy {
    Way way;
    DictationRequest request;
    Clock::time_point since;
    /// Brought first, and not yet counted.
    bool waiting = false;
  };
  bool compositor_tells_ = false;
  /// Keys that came one way, whose other copies are still to come.
  std::deque<Copy> copies_;
};

}  // namespace tq_dictation_key
