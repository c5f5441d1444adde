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

/// A key that the compositor told of as it ran the binding comes again a moment later, from the process that the
/// binding started; that one is an echo, to be passed over. Echoes come in order for each key, and one that never comes
/// is forgotten after `kEchoWait`.
class BindingEchoes {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kEchoWait{5};

  void expect(DictationKey key, Clock::time_point now);
  /// True for an expected echo, which is then no longer expected.
  bool is_echo(DictationKey key, Clock::time_point now);

 private:
  struct Expected {
    DictationKey key;
    Clock::time_point since;
  };
  std::deque<Expected> expected_;
};

}  // namespace tq_dictation_key
