#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>

#include "tq_dictation_key/dictation_key.hpp"

namespace tq_dictation_key {

/// The key of a compositor binding's command that runs us with `--dictation`, such as
/// "exec '/home/me/.local/bin/Quelvo' --dictation press", or as the Personalization page writes it,
/// exec "'/home/me/My apps/Quelvo' --dictation press".
std::optional<DictationKey> key_of_binding_command(std::string_view command);

/// Where the compositor tells of each binding as it runs it, the key comes twice: told by the compositor, and brought
/// by the process that the binding started. On a busy machine either may reach us first. The first counts, and the
/// other is its echo, to be passed over. Echoes come in order for each key, and one that never comes is forgotten after
/// `kEchoWait`.
class BindingEchoes {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kEchoWait{5};
  enum class Way { Told, Brought };

  /// Until then, a key that a process brings is the only copy, as where the compositor tells nothing.
  void hear_compositor_tell() { compositor_tells_ = true; }
  /// True for the echo of a key that came the other way, which is then no longer expected. Else the key counts.
  bool is_echo(Way way, DictationKey key, Clock::time_point now);

 private:
  struct Expected {
    Way way;
    DictationKey key;
    Clock::time_point since;
  };
  bool compositor_tells_ = false;
  /// Keys that came one way, whose echoes are expected the other.
  std::deque<Expected> expected_;
};

}  // namespace tq_dictation_key
